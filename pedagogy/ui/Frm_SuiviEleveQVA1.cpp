#include "pedagogy/ui/Frm_SuiviEleveQVA1.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/ArrangementPanneaux.h"
#include "pedagogy/PIAFull.h"
#include "pedagogy/SuiviEleve.h"
#include "pedagogy/ui/IdentiteSuivi.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

namespace {

struct TDefinitionSectionSuivi
{
    const char *bouton;
    const char *bulle;
    const char *entete;
    QColor couleur;
    QChar initiale;
};

const TDefinitionSectionSuivi &DefinitionSuivi(int section)
{
    static const TDefinitionSectionSuivi sections[] = {
        {"btnAction", "Actions à entreprendre suite au CDC", "Actions à entreprendre suite au CDC",
         QColor(214, 120, 60), QLatin1Char('A')},
        {"btnEngagements", "Engagements de l'élève", "Engagements de l'élève", QColor(60, 150, 150),
         QLatin1Char('E')},
        {"btnDiscipline", "Dossier Disciplinaire", "Discipline", QColor(170, 60, 90), QLatin1Char('D')},
        {"btnAbsence", "Absences", "Absences", QColor(70, 110, 190), QLatin1Char('H')},
    };
    return sections[section];
}

// A disc of the section's colour with its initial.
QPixmap ImageSectionSuivi(int section)
{
    const TDefinitionSectionSuivi &d = DefinitionSuivi(section);
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(d.couleur);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 28, 28);
    painter.setPen(Qt::white);
    QFont f(QStringLiteral("Tahoma"), 12);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(d.initiale));
    return p;
}

int NoeudsSousArbreSuivi(const TNoeudDocument &n)
{
    int total = 1;
    for (const TNoeudDocument &e : n.Enfants)
        total += NoeudsSousArbreSuivi(e);
    return total;
}

} // namespace

TFrmSuiviEleveQVA1::TFrmSuiviEleveQVA1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSuiviEleveQVA1"));
    // Docked: a plain child of the host panel, not a window of its own
    // (reparenting to the same panel keeps the dialog flags).
    if (parent)
        setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("Suivi dans l'année"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(1100, 640);
    TopBar = new QWidget(this);
    TopBar->setObjectName(QStringLiteral("PanTop"));
    auto *barre = new QHBoxLayout(TopBar);
    barre->setContentsMargins(9, 4, 9, 4);
    barre->setSpacing(4);
    for (int s = 0; s < NbSectionsSuivi; ++s) {
        const TDefinitionSectionSuivi &d = DefinitionSuivi(s);
        m_images[s] = ImageSectionSuivi(s);
        auto *b = new QToolButton(TopBar);
        b->setObjectName(QString::fromUtf8(d.bouton));
        b->setToolTip(QString::fromUtf8(d.bulle));
        b->setIcon(QIcon(m_images[s]));
        b->setIconSize(QSize(24, 24));
        b->setCheckable(true);
        b->setChecked(true);
        b->setAutoRaise(true);
        connect(b, &QToolButton::toggled, this, [this] { Refresh(); });
        barre->addWidget(b);
        BoutonsSections[s] = b;
    }
    // The full view's other sections never show here.
    for (PIAFull::TSection s : {PIAFull::Observations, PIAFull::Competences, PIAFull::Indicateurs,
                                PIAFull::Projets, PIAFull::Difficultes}) {
        auto *b = new QToolButton(TopBar);
        b->setObjectName(PIAFull::DefinitionSection(s).Bouton);
        b->setToolTip(PIAFull::DefinitionSection(s).Bulle);
        b->setCheckable(true);
        b->setChecked(false);
        b->hide();
        BoutonsCaches << b;
    }
    barre->addStretch();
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
        b->setChecked(n == 1);
        connect(b, &QToolButton::toggled, this, [this] { ArrangePanels(); });
        l->addWidget(b);
        barre->addWidget(fond);
        BoutonsPeriodes[n - 1] = b;
    }
    PanGauche = new QWidget(this);
    PanBas = new QWidget(this);
    PanRight = new TPanneauIdentiteSuivi(this);
    PanRight->ShowPupilInfo(nullptr);
}

TFrmSuiviEleveQVA1::~TFrmSuiviEleveQVA1() = default;

void TFrmSuiviEleveQVA1::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmSuiviEleveQVA1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_panneaux[0])
        CreatePanels();
}

void TFrmSuiviEleveQVA1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    TopBar->setGeometry(0, 0, width(), 41);
    PanGauche->setGeometry(0, 41, 9, height() - 41);
    PanRight->setGeometry(width() - TPanneauIdentiteSuivi::Largeur, 41, TPanneauIdentiteSuivi::Largeur,
                          height() - 41);
    PanBas->setGeometry(0, height() - 9, width() - TPanneauIdentiteSuivi::Largeur, 9);
    ArrangePanels();
}

void TFrmSuiviEleveQVA1::closeEvent(QCloseEvent *event)
{
    VideCaches();
    QDialog::closeEvent(event);
}

void TFrmSuiviEleveQVA1::CreatePanels()
{
    for (int n = 1; n <= 3; ++n) {
        const TCouleursPeriode c = CouleursPeriode(n);
        auto *panneau = new TPanneauPeriode(this, c.Titre, c.Bordure, c.Bande);
        panneau->setObjectName(QStringLiteral("PanneauPeriode%1").arg(n));
        panneau->hide();
        panneau->SetTitle(QStringLiteral("Période %1").arg(n));
        m_panneaux[n - 1] = panneau;
        m_largeurs[n - 1] = panneau->width();
    }
    ArrangePanels();
}

void TFrmSuiviEleveQVA1::ArrangePanels()
{
    if (!m_panneaux[0])
        return;
    TCadrePanneaux cadre;
    cadre.LargeurFenetre = width();
    cadre.HauteurFenetre = height();
    cadre.LargeurMargeGauche = PanGauche->width();
    cadre.BordDroitMargeGauche = PanGauche->x() + PanGauche->width();
    cadre.LargeurPanneauDroit = TPanneauIdentiteSuivi::Largeur;
    cadre.BasBarreHaut = TopBar->y() + TopBar->height();
    cadre.HauteurMargeBas = PanBas->height();
    for (int i = 0; i < 3; ++i)
        cadre.Boutons[i] = BoutonsPeriodes[i]->isChecked();
    const auto places = ArrangePanneaux(cadre, m_largeurs);
    for (int i = 0; i < 3; ++i) {
        m_largeurs[i] = places[i].Width;
        m_panneaux[i]->setGeometry(places[i].Left, places[i].Top, places[i].Width, places[i].Height);
        m_panneaux[i]->setVisible(places[i].Visible);
        m_visibles[i] = places[i].Visible;
    }
    Refresh();
}

void TFrmSuiviEleveQVA1::VideCaches()
{
    for (TCacheSuivi &c : m_caches)
        c = TCacheSuivi{};
}

void TFrmSuiviEleveQVA1::ShowPupilInfo(TEleve *eleve)
{
    try {
        PanRight->ShowPupilInfo(eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmSuiviEleveQVA1::Refresh()
{
    if (!m_panneaux[0])
        return;
    for (TPanneauPeriode *p : m_panneaux) {
        p->Clear();
        p->ScrollBox()->hide();
    }
    if (m_eleve) {
        try {
            for (int s = 0; s < NbSectionsSuivi; ++s) {
                if (!BoutonsSections[s]->isChecked())
                    continue;
                for (int n = 1; n <= 3; ++n)
                    if (m_visibles[n - 1])
                        RemplitSection(TSectionSuivi(s), n);
            }
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    for (TPanneauPeriode *p : m_panneaux)
        p->ScrollBox()->show();
}

void TFrmSuiviEleveQVA1::RemplitSection(TSectionSuivi section, int n)
{
    TCacheSuivi &c = m_caches[n - 1];
    TPanneauPeriode *panneau = m_panneaux[n - 1];
    if (!c.Charge[section]) {
        ++c.Lectures;
        switch (section) {
        case Action:
            c.Actions = m_eleve->GetActionsPeriode(n);
            break;
        case Engagements:
            c.Engagements = m_eleve->GetEngagementsPeriode(n);
            break;
        case Discipline:
            c.Discipline = m_eleve->GetDisciplinePeriode(n);
            break;
        case Absence:
            c.Absences = m_eleve->GetAbsencesPeriode(n);
            break;
        default:
            break;
        }
        c.Charge[section] = true;
    }
    panneau->AddSection(m_images[section], QString::fromUtf8(DefinitionSuivi(section).entete));
    switch (section) {
    case Action:
        for (const QString &a : std::as_const(c.Actions))
            panneau->AddBullet(a);
        break;
    case Engagements:
        for (const PIAFull::TGroupeMatiere &g : PIAFull::GroupeParMatiere(c.Engagements))
            panneau->AddGroupedList(g.Titre, PIAFull::ItemsEngagements(g));
        break;
    case Discipline:
        for (const QString &f : std::as_const(c.Discipline))
            panneau->AddBullet(f);
        break;
    case Absence:
        for (const QString &l : std::as_const(c.Absences))
            panneau->AddBullet(l);
        break;
    default:
        break;
    }
}

QList<TNoeudDocument> TFrmSuiviEleveQVA1::DonneesImpression(int periode, const QList<TEleve *> &eleves,
                                                            QList<QImage> *photos)
{
    QList<TNoeudDocument> noeuds;
    if (!m_eleve)
        return noeuds;
    const QList<SuiviEleve::TDonneesSuivi> pages = SuiviEleve::LitDonneesSuivi(eleves, periode);
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        TEleve *e = eleves.at(i);
        noeuds << SuiviEleve::NoeudSuivi(pages.at(i), periode);
        if (photos) {
            QImage photo;
            if (!e->GetPhoto(photo))
                photo = QImage();
            *photos << photo;
        }
    }
    return noeuds;
}

int TFrmSuiviEleveQVA1::PrintPeriode(int periode, const QList<TEleve *> &eleves)
{
    if (!m_eleve)
        return 0;
    QList<TNoeudDocument> noeuds;
    QList<QImage> photos;
    try {
        noeuds = DonneesImpression(periode, eleves, &photos);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return 0;
    }
    if (noeuds.isEmpty())
        return 0;
    QTreeWidget arbre;
    std::function<void(QTreeWidgetItem *, const QList<TNoeudDocument> &)> ajoute =
        [&](QTreeWidgetItem *parent, const QList<TNoeudDocument> &liste) {
            for (const TNoeudDocument &n : liste)
                ajoute(AddReportItem(&arbre, parent, n.Texte, n.Champs), n.Enfants);
        };
    ajoute(nullptr, noeuds);
    TRapport rapport(QStringLiteral("PIA - Periode ") + QString::number(periode),
                     ModelePedagogie(QStringLiteral("PIAPeriodeSuivi")), &arbre);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_eleve->Ecole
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
    // The engine takes a record's photo by its place in the tree: each
    // node of a pupil carries that pupil's own photo.
    for (int i = 0; i < noeuds.size(); ++i) {
        const int nombre = NoeudsSousArbreSuivi(noeuds[i]);
        for (int k = 0; k < nombre; ++k)
            rapport.AddPhoto(photos.value(i));
    }
    rapport.ShowReport();
    return int(noeuds.size());
}

void TFrmSuiviEleveQVA1::Imprime(QEvent *event)
{
    RouteImpression(
        event,
        [this] {
            TPrintOfferMessage offre;
            offre.Reports = QStringList{QStringLiteral("PIA période 1"), QStringLiteral("PIA période 2"),
                                        QStringLiteral("PIA période 3")};
            offre.ChooseClasses = true;
            offre.ChooseStudents = true;
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            offre.Sender = this;
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_ecole || !m_eleve || choix.ReportIndex < 0 || choix.ReportIndex > 2)
                return;
            TEleveLines lignes;
            try {
                m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
            } catch (const Exception &e) {
                ShowError(e.Message());
                return;
            }
            QList<TEleve *> eleves;
            for (const auto &l : std::as_const(lignes))
                if (l.second && !eleves.contains(l.second))
                    eleves << l.second;
            PrintPeriode(choix.ReportIndex + 1, eleves);
        });
}

void TFrmSuiviEleveQVA1::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QDialog::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        m_eleve = m->WParamAs<TEleve>();
        ShowPupilInfo(m_eleve);
        VideCaches();
        Refresh();
        break;
    case MSG_ANNEE_CHANGEE:
        m_eleve = nullptr;
        ShowPupilInfo(nullptr);
        VideCaches();
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        Refresh();
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        break;
    default:
        QDialog::customEvent(event);
        break;
    }
}

namespace {

void btnProfesseurSuiviEleveQVA1Click(TFrmMain &main)
{
    auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
    if (!espace)
        return;
    if (!espace->DockForm([](QWidget *parent) { return new TFrmSuiviEleveQVA1(parent); },
                          QStringLiteral("FrmSuiviEleveQVA1"), false))
        return;
    auto *form = dynamic_cast<TFrmSuiviEleveQVA1 *>(espace->DockedWindow());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}

} // namespace

void RegisterSuiviEleveQVA1Commands()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("PNGButton28");
    commande.Caption = QStringLiteral("Suivi dans l'année");
    commande.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSuiviEleveQVA1(parent); }, 0))
            return;
        auto *form = dynamic_cast<TFrmSuiviEleveQVA1 *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(commande));

    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnProfesseurSuiviEleveQVA1");
    professeur.Caption = QStringLiteral("Suivi dans l'année");
    professeur.Action = [](TFrmMain &main) { btnProfesseurSuiviEleveQVA1Click(main); };
    professeur.Visible = [](const TFrmMain &) { return GlobalParams.OLDBULPROF == 1; };
    RegisterModuleCommand(std::move(professeur));
}
