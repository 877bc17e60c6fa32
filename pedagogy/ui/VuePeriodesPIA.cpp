/*
 * Shows a pupil's follow-up in up to three period columns, one block per checked section, and
 * handles its printing. Sections are registered with a reader (Lecture) and a display function
 * (Affiche); Refresh empties the columns and runs both for each checked section and period. The
 * columns exist only from the first show on, and until then arranging and refreshing do nothing.
 * Emptying a column saves pending memo typing through SaveMemo, which writes to the current pupil,
 * so columns are emptied before the pupil or the school changes. Window messages drive those
 * changes and the print dialogue, while ApercuPeriode turns document nodes into a report preview.
 */
#include "pedagogy/ui/VuePeriodesPIA.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "pedagogy/ArrangementPanneaux.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Counts the node itself and all its descendants: a node with two children, one of which has three
// of its own, gives 1 + 1 + (1 + 3) = 6.
int NoeudsSousArbrePIA(const TNoeudDocument &n)
{
    int total = 1;
    for (const TNoeudDocument &e : n.Enfants)
        total += NoeudsSousArbrePIA(e);
    return total;
}

} // namespace

QPixmap ImageSectionPIA(const QColor &couleur, QChar initiale)
{
    QPixmap p(32, 32);
    // A new pixmap's pixels are undefined, and the corners outside the disc must stay see-through.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(couleur);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 28, 28);
    painter.setPen(Qt::white);
    QFont f(QStringLiteral("Tahoma"), 12);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(initiale));
    return p;
}

TVuePeriodesPIA::TVuePeriodesPIA(QWidget *hote, const std::function<QWidget *(QWidget *)> &droite,
                                 int largeurDroite)
    : QWidget(hote), m_largeurDroite(largeurDroite), m_droiteHote(bool(droite))
{
    TopBar = new QWidget(this);
    TopBar->setObjectName(QStringLiteral("PanTop"));
    m_barre = new QHBoxLayout(TopBar);
    m_barre->setContentsMargins(9, 4, 9, 4);
    m_barre->setSpacing(4);
    // The stretch separates two groups: AjouteBouton inserts its buttons before it, on the left,
    // and the period buttons follow it on the right.
    m_barre->addStretch();
    for (int n = 1; n <= 3; ++n) {
        auto *fond = new QWidget(TopBar);
        fond->setAutoFillBackground(true);
        QPalette pf = fond->palette();
        pf.setColor(QPalette::Window, CouleursPeriode(n).Bande);
        fond->setPalette(pf);
        auto *l = new QHBoxLayout(fond);
        l->setContentsMargins(3, 3, 3, 3);
        auto *b = new QToolButton(fond);
        b->setObjectName(QStringLiteral("btnPeriode%1").arg(n));
        b->setText(QStringLiteral("Période %1").arg(n));
        b->setCheckable(true);
        // Only period 1 starts checked. The state is set before the signal is connected, so only
        // later toggles rearrange the columns.
        b->setChecked(n == 1);
        connect(b, &QToolButton::toggled, this, [this] { ArrangePanels(); });
        l->addWidget(b);
        m_barre->addWidget(fond);
        BoutonsPeriodes[n - 1] = b;
    }
    PanGauche = new QWidget(this);
    // With a host factory, the right panel comes from it and is created after the bottom margin.
    // Without one, an empty widget takes its place.
    if (m_droiteHote) {
        PanBas = new QWidget(this);
        PanDroit = droite(this);
    } else {
        PanDroit = new QWidget(this);
        PanBas = new QWidget(this);
    }
}

TVuePeriodesPIA::~TVuePeriodesPIA() = default;

QToolButton *TVuePeriodesPIA::AjouteBouton(const QString &nom, const QString &bulle)
{
    auto *b = new QToolButton(TopBar);
    b->setObjectName(nom);
    b->setToolTip(bulle);
    b->setCheckable(true);
    // The counter is the insertion index, so buttons keep the order in which they were added and
    // stay left of the stretch. Hidden buttons count too.
    m_barre->insertWidget(m_nbBoutons++, b);
    return b;
}

QToolButton *TVuePeriodesPIA::AjouteSection(TSectionVuePIA section)
{
    QToolButton *b = AjouteBouton(section.Bouton, section.Bulle);
    b->setIcon(QIcon(section.Image));
    b->setIconSize(QSize(24, 24));
    // Checked before the connection, so registering a section triggers no refresh.
    b->setChecked(true);
    b->setAutoRaise(true);
    connect(b, &QToolButton::toggled, this, [this] { Refresh(); });
    // The section is moved only after its name, tip and picture have been used. m_sections and
    // m_boutons run in parallel: entry i of one belongs to entry i of the other, and their order
    // is that of the blocks in a column.
    m_sections << std::move(section);
    m_boutons << b;
    return b;
}

QToolButton *TVuePeriodesPIA::AjouteSectionPIA(PIAFull::TSection section)
{
    // The colours here and the letters below are indexed by the section's enum value, so a section
    // added or moved in the enum needs the same change in both.
    static const std::array<QColor, PIAFull::NbSections> couleurs{
        QColor(90, 139, 94),   QColor(214, 120, 60), QColor(200, 70, 70), QColor(70, 130, 180),
        QColor(146, 100, 200), QColor(180, 140, 40), QColor(60, 150, 150)};
    static const QString initiales = QStringLiteral("OACIPDE");
    const PIAFull::TDefinitionSection &d = PIAFull::DefinitionSection(section);
    TSectionVuePIA s{d.Bouton, d.Bulle, d.Entete, ImageSectionPIA(couleurs[section], initiales.at(section)),
                     {},       {}};
    // The first four cases fill both functions. A list section uses one half of TListeSection:
    // Actions fills the plain texts, the others the lines with their subject. The default case
    // sets no Lecture, so its Affiche gets an empty list.
    switch (section) {
    case PIAFull::Observations:
        s.Lecture = [](TEleve &e, int n) { return TListeSection{{}, e.GetObservationsPeriode(n)}; };
        s.Affiche = [](TPanneauPeriode &colonne, const TListeSection &l, int) {
            for (const TLigneSuiviPeriode &o : l.Lignes)
                colonne.AddTitledText(o.Matiere + QLatin1Char(':'), o.Texte);
        };
        break;
    case PIAFull::Actions:
        s.Lecture = [](TEleve &e, int n) { return TListeSection{e.GetActionsPeriode(n), {}}; };
        s.Affiche = [](TPanneauPeriode &colonne, const TListeSection &l, int) {
            for (const QString &a : l.Textes)
                colonne.AddBullet(a);
        };
        break;
    case PIAFull::Competences:
        s.Lecture = [](TEleve &e, int n) { return TListeSection{{}, e.GetCompetencesATravailler(n)}; };
        s.Affiche = [](TPanneauPeriode &colonne, const TListeSection &l, int) {
            // One titled list per subject, made of the texts of that subject's lines.
            for (const PIAFull::TGroupeMatiere &g : PIAFull::GroupeParMatiere(l.Lignes)) {
                QStringList libelles;
                for (const TLigneSuiviPeriode &ligne : g.Lignes)
                    libelles << ligne.Texte;
                colonne.AddBulletList(g.Titre, libelles);
            }
        };
        break;
    case PIAFull::Engagements:
        s.Lecture = [](TEleve &e, int n) { return TListeSection{{}, e.GetEngagementsPeriode(n)}; };
        s.Affiche = [](TPanneauPeriode &colonne, const TListeSection &l, int) {
            for (const PIAFull::TGroupeMatiere &g : PIAFull::GroupeParMatiere(l.Lignes))
                colonne.AddGroupedList(g.Titre, PIAFull::ItemsEngagements(g));
        };
        break;
    default:
        // The memos show the year's record as it stands, never a kept copy.
        s.Affiche = [this, section](TPanneauPeriode &colonne, const TListeSection &, int n) {
            // m_eleve needs no test, since Refresh fills sections only when a pupil is set. The
            // school may be missing, and the memo is then made without a record.
            TInfosElevesAnnees *infos = m_ecole ? m_ecole->GetInfosElevesAnnees() : nullptr;
            // The tag carries both section and period; SaveMemo later finds the record's column
            // from it alone.
            const int tag = PIAFull::TagMemo(section, n);
            colonne.AddMemo(PIAFull::TexteMemo(infos ? infos->FindByEleve(m_eleve->ELEVE_ID) : nullptr, tag),
                            tag);
        };
        break;
    }
    return AjouteSection(std::move(s));
}

QToolButton *TVuePeriodesPIA::AjouteBoutonCache(PIAFull::TSection section)
{
    const PIAFull::TDefinitionSection &d = PIAFull::DefinitionSection(section);
    // This button joins neither m_sections nor m_boutons and its toggling is not connected, so it
    // never adds a block to the columns.
    QToolButton *b = AjouteBouton(d.Bouton, d.Bulle);
    b->setChecked(false);
    b->hide();
    return b;
}

void TVuePeriodesPIA::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Created once, at the first show; later shows keep the existing columns.
    if (!m_panneaux[0])
        CreatePanels();
}

void TVuePeriodesPIA::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a view of 1200 by 700 with a right panel of 280, the left margin is 9 by 659 under the
    // bar, the right panel starts at 920 and the bottom margin lies at 691, 920 wide with a host's
    // panel and 1200 without.
    TopBar->setGeometry(0, 0, width(), 41);
    PanGauche->setGeometry(0, 41, 9, height() - 41);
    PanDroit->setGeometry(width() - m_largeurDroite, 41, m_largeurDroite, height() - 41);
    // The bottom margin stops at the host's panel, runs under a margin.
    PanBas->setGeometry(0, height() - 9, m_droiteHote ? width() - m_largeurDroite : width(), 9);
    ArrangePanels();
}

void TVuePeriodesPIA::CreatePanels()
{
    for (int n = 1; n <= 3; ++n) {
        const TCouleursPeriode c = CouleursPeriode(n);
        auto *panneau = new TPanneauPeriode(this, c.Titre, c.Bordure, c.Bande);
        panneau->setObjectName(QStringLiteral("PanneauPeriode%1").arg(n));
        // Hidden until ArrangePanels has given it a place and decided whether it shows.
        panneau->hide();
        panneau->OnMemoExit = [this](TMemoNotSroll *memo) { SaveMemo(memo); };
        panneau->SetTitle(QStringLiteral("Période %1").arg(n));
        m_panneaux[n - 1] = panneau;
        // Starting widths for ArrangePanneaux, which receives the previous widths at each call.
        m_largeurs[n - 1] = panneau->width();
    }
    ArrangePanels();
}

void TVuePeriodesPIA::ArrangePanels()
{
    // Resizing and period toggles can come before the first show, when there is no column to
    // place.
    if (!m_panneaux[0])
        return;
    TCadrePanneaux cadre;
    cadre.LargeurFenetre = width();
    cadre.HauteurFenetre = height();
    cadre.LargeurMargeGauche = PanGauche->width();
    cadre.BordDroitMargeGauche = PanGauche->x() + PanGauche->width();
    cadre.LargeurPanneauDroit = m_largeurDroite;
    cadre.BasBarreHaut = TopBar->y() + TopBar->height();
    cadre.HauteurMargeBas = PanBas->height();
    for (int i = 0; i < 3; ++i)
        cadre.Boutons[i] = BoutonsPeriodes[i]->isChecked();
    const auto places = ArrangePanneaux(cadre, m_largeurs);
    for (int i = 0; i < 3; ++i) {
        // Kept for the next arrangement, which starts from these widths.
        m_largeurs[i] = places[i].Width;
        m_panneaux[i]->setGeometry(places[i].Left, places[i].Top, places[i].Width, places[i].Height);
        m_panneaux[i]->setVisible(places[i].Visible);
    }
    // Must follow the placing: texts are wrapped to the column's width at the moment they are
    // added.
    Refresh();
}

void TVuePeriodesPIA::VidePanneaux()
{
    // Before the first show the entries are null.
    for (TPanneauPeriode *p : m_panneaux)
        if (p)
            p->Clear();
}

void TVuePeriodesPIA::Refresh()
{
    if (!m_panneaux[0])
        return;
    // All columns are emptied before anything is read. Clearing saves typed memos, so the memos
    // created below show the text just saved. The scroll boxes stay hidden while they are being
    // filled.
    for (TPanneauPeriode *p : m_panneaux) {
        p->Clear();
        p->ScrollBox()->hide();
    }
    if (m_eleve) {
        // An error ends the filling: blocks already added stay, the remaining ones are skipped,
        // and the scroll boxes are still shown again below.
        try {
            for (int s = 0; s < m_sections.size(); ++s) {
                if (!m_boutons[s]->isChecked())
                    continue;
                for (int n = 1; n <= 3; ++n)
                    if (BoutonsPeriodes[n - 1]->isChecked())
                        RemplitSection(s, n);
            }
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    for (TPanneauPeriode *p : m_panneaux)
        p->ScrollBox()->show();
}

void TVuePeriodesPIA::RemplitSection(int index, int n)
{
    const TSectionVuePIA &s = m_sections[index];
    // Static, because the reference below must stay valid when a section has no Lecture, as with
    // the memos.
    static const TListeSection aucune;
    // A refused reading comes before the header.
    const TListeSection &liste =
        s.Lecture ? m_listes.Liste(index, n, [&] { return s.Lecture(*m_eleve, n); }) : aucune;
    TPanneauPeriode &colonne = *m_panneaux[n - 1];
    colonne.AddSection(s.Image, s.Entete);
    s.Affiche(colonne, liste, n);
}

void TVuePeriodesPIA::SaveMemo(TMemoNotSroll *memo)
{
    // Reached on each loss of focus and from the columns' clearing, so often with nothing to save.
    if (!memo || !m_eleve || !m_ecole)
        return;
    TInfosElevesAnnees *infos = m_ecole->GetInfosElevesAnnees();
    if (!infos)
        return;
    const QString texte = memo->toPlainText();
    TInfoEleveAnnee *info = infos->FindByEleve(m_eleve->ELEVE_ID);
    // Stops when the record already holds this text, or when the tag has no column, before
    // ColonneMemo's result is dereferenced.
    if (PIAFull::TexteMemo(info, memo->Tag) == texte || PIAFull::NomColonneMemo(memo->Tag).isEmpty())
        return;
    // Owns a record created for a pupil who has none this year, until AddInfo receives it.
    std::unique_ptr<TInfoEleveAnnee> nouveau;
    if (!info) {
        nouveau = std::make_unique<TInfoEleveAnnee>();
        nouveau->ELEVE_ID = m_eleve->ELEVE_ID;
        info = nouveau.get();
    }
    *PIAFull::ColonneMemo(*info, memo->Tag) = texte;
    // release hands a new record over to the collection; an existing one is passed as it is.
    infos->AddInfo(nouveau ? nouveau.release() : info);
    try {
        infos->Save();
    } catch (const Exception &e) {
        ShowError(QStringLiteral("L'enregistrement dans la base de données a échoué : ") + e.Message());
    }
}

void TVuePeriodesPIA::ChangeEleve(TEleve *eleve)
{
    // The typing of the pupil leaving is saved by the columns' clearing.
    VidePanneaux();
    // Changed only after the clearing, because SaveMemo files the text under m_eleve. The columns
    // are left empty, and callers follow with Refresh.
    m_eleve = eleve;
    if (OnEleve)
        OnEleve(eleve);
    // Lists are asked for by section and period, without the pupil, so none kept for the previous
    // pupil may remain.
    VideCaches();
}

// Returns true only for the messages handled here, so the caller can pass the others on.
bool TVuePeriodesPIA::Message(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return false;
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        ChangeEleve(m->WParamAs<TEleve>());
        Refresh();
        return true;
    case MSG_ANNEE_CHANGEE:
        // The pupil belonged to the year left.
        ChangeEleve(nullptr);
        // Switched after ChangeEleve, so that pending typing is still saved in the records of the
        // year being left.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        Refresh();
        return true;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        return true;
    default:
        return false;
    }
}

void TVuePeriodesPIA::Imprime(QEvent *event)
{
    // Two handlers are passed: the first sends the offer of reports, the second receives the
    // user's choice.
    RouteImpression(
        event,
        [this] {
            TPrintOfferMessage offre;
            // The order matters: the index chosen, plus one, is the period, so index 2 prints
            // period 3.
            offre.Reports = QStringList{QStringLiteral("PIA période 1"), QStringLiteral("PIA période 2"),
                                        QStringLiteral("PIA période 3")};
            offre.ChooseClasses = true;
            offre.ChooseStudents = true;
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            // The choice goes back to the window, which hands it on here.
            offre.Sender = parentWidget();
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_ecole || !m_eleve || choix.ReportIndex < 0 || choix.ReportIndex > 2 || !OnImprime)
                return;
            TEleveLines lignes;
            try {
                m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
            } catch (const Exception &e) {
                ShowError(e.Message());
                return;
            }
            // Drops empty entries and repeated pupils and keeps the order of the first
            // occurrences: A, B, none, A becomes A, B.
            QList<TEleve *> eleves;
            for (const auto &l : std::as_const(lignes))
                if (l.second && !eleves.contains(l.second))
                    eleves << l.second;
            OnImprime(choix.ReportIndex + 1, eleves);
        });
}

// Returns the number of top-level nodes, or 0 without a preview when the data cannot be read or is
// empty. donnees returns the nodes and fills the photos, photo i belonging to top-level node i.
int TVuePeriodesPIA::ApercuPeriode(int periode, const QString &modele,
                                   const std::function<QList<TNoeudDocument>(QList<QImage> &)> &donnees)
{
    QList<TNoeudDocument> noeuds;
    QList<QImage> photos;
    try {
        noeuds = donnees(photos);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return 0;
    }
    if (noeuds.isEmpty())
        return 0;
    // Never shown, it only feeds the report. Declared before the report, it is destroyed after it,
    // so the pointer handed over stays valid.
    QTreeWidget arbre;
    // A std::function because the lambda calls itself: each node's item becomes the parent of its
    // children's items, and a null parent means the top level.
    std::function<void(QTreeWidgetItem *, const QList<TNoeudDocument> &)> ajoute =
        [&](QTreeWidgetItem *parent, const QList<TNoeudDocument> &liste) {
            for (const TNoeudDocument &n : liste)
                ajoute(AddReportItem(&arbre, parent, n.Texte, n.Champs), n.Enfants);
        };
    ajoute(nullptr, noeuds);
    TRapport rapport(QStringLiteral("PIA - Periode ") + QString::number(periode), ModelePedagogie(modele),
                     &arbre);
    // The pupil's own school comes first, then the view's, then an empty text.
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_eleve && m_eleve->Ecole
                                                             ? m_eleve->Ecole->GetLibelleAnneeScolaire()
                                                         : m_ecole ? m_ecole->GetLibelleAnneeScolaire()
                                                                   : QString());
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    rapport.SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    rapport.SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    rapport.SetVariable(QStringLiteral("TelEcole"), GlobalParams.TEL_ECOLE);
    rapport.SetVariable(QStringLiteral("EmailEcole"), GlobalParams.MAIL_ECOLE);
    rapport.SetPicture(GlobalParams.Logo);
    // The engine takes a record's photo by its place in the tree: each node
    // of a pupil carries that pupil's own photo.
    if (!photos.isEmpty())
        for (int i = 0; i < noeuds.size(); ++i) {
            const int nombre = NoeudsSousArbrePIA(noeuds[i]);
            // With subtrees of 3 and 2 nodes, the first photo is added three times and the second
            // twice. value(i) gives a null image when a photo is missing, which keeps the
            // following ones in step.
            for (int k = 0; k < nombre; ++k)
                rapport.AddPhoto(photos.value(i));
        }
    rapport.ShowReport();
    return int(noeuds.size());
}
