#include "pedagogy/ui/Frm_PIAFull.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "pedagogy/ArrangementPanneaux.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace PIAFull;

namespace {

// The section pictures: a disc of the section's colour with its initial.
QPixmap ImageSectionPIA(TSection section)
{
    static const std::array<QColor, NbSections> couleurs{
        QColor(90, 139, 94),   QColor(214, 120, 60), QColor(200, 70, 70), QColor(70, 130, 180),
        QColor(146, 100, 200), QColor(180, 140, 40), QColor(60, 150, 150)};
    static const QString initiales = QStringLiteral("OACIPDE");
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(couleurs[section]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 28, 28);
    painter.setPen(Qt::white);
    QFont f(QStringLiteral("Tahoma"), 12);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, initiales.at(section));
    return p;
}

QWidget *MargePIAFull(QWidget *parent)
{
    auto *w = new QWidget(parent);
    return w;
}

} // namespace

// A plain widget: a dialog given its host as parent would stay a window of
// its own once docked.
TFrmPIAFull::TFrmPIAFull(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPIAFull"));
    setWindowTitle(QStringLiteral("Plan individualisé d'apprentissage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(1000, 640);
    TopBar = new QWidget(this);
    TopBar->setObjectName(QStringLiteral("PanTop"));
    auto *barre = new QHBoxLayout(TopBar);
    barre->setContentsMargins(9, 4, 9, 4);
    barre->setSpacing(4);
    for (int s = 0; s < NbSections; ++s) {
        const TDefinitionSection &d = DefinitionSection(TSection(s));
        m_images[s] = ImageSectionPIA(TSection(s));
        auto *b = new QToolButton(TopBar);
        b->setObjectName(d.Bouton);
        b->setToolTip(d.Bulle);
        b->setIcon(QIcon(m_images[s]));
        b->setIconSize(QSize(24, 24));
        b->setCheckable(true);
        b->setChecked(true);
        b->setAutoRaise(true);
        connect(b, &QToolButton::toggled, this, [this] { Refresh(); });
        barre->addWidget(b);
        BoutonsSections[s] = b;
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
    PanGauche = MargePIAFull(this);
    PanDroit = MargePIAFull(this);
    PanBas = MargePIAFull(this);
}

TFrmPIAFull::~TFrmPIAFull() = default;

void TFrmPIAFull::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmPIAFull::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_panneaux[0])
        CreatePanels();
}

void TFrmPIAFull::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    TopBar->setGeometry(0, 0, width(), 41);
    PanGauche->setGeometry(0, 41, 9, height() - 41);
    PanDroit->setGeometry(width() - 9, 41, 9, height() - 41);
    PanBas->setGeometry(0, height() - 9, width(), 9);
    ArrangePanels();
}

void TFrmPIAFull::closeEvent(QCloseEvent *event)
{
    // Typing not left yet is saved before the window goes.
    for (TPanneauPeriode *p : m_panneaux)
        if (p)
            p->Clear();
    VideCaches();
    QWidget::closeEvent(event);
}

void TFrmPIAFull::CreatePanels()
{
    for (int n = 1; n <= 3; ++n) {
        const TCouleursPeriode c = CouleursPeriode(n);
        auto *panneau = new TPanneauPeriode(this, c.Titre, c.Bordure, c.Bande);
        panneau->setObjectName(QStringLiteral("PanneauPeriode%1").arg(n));
        panneau->hide();
        panneau->OnMemoExit = [this](TMemoNotSroll *memo) { SaveMemo(memo); };
        panneau->SetTitle(QStringLiteral("Période %1").arg(n));
        m_panneaux[n - 1] = panneau;
        m_largeurs[n - 1] = panneau->width();
    }
    ArrangePanels();
}

void TFrmPIAFull::ArrangePanels()
{
    if (!m_panneaux[0])
        return;
    TCadrePanneaux cadre;
    cadre.LargeurFenetre = width();
    cadre.HauteurFenetre = height();
    cadre.LargeurMargeGauche = PanGauche->width();
    cadre.BordDroitMargeGauche = PanGauche->x() + PanGauche->width();
    cadre.LargeurPanneauDroit = PanDroit->width();
    cadre.BasBarreHaut = TopBar->y() + TopBar->height();
    cadre.HauteurMargeBas = PanBas->height();
    for (int i = 0; i < 3; ++i)
        cadre.Boutons[i] = BoutonsPeriodes[i]->isChecked();
    const auto places = ArrangePanneaux(cadre, m_largeurs);
    for (int i = 0; i < 3; ++i) {
        m_largeurs[i] = places[i].Width;
        m_panneaux[i]->setGeometry(places[i].Left, places[i].Top, places[i].Width, places[i].Height);
        m_panneaux[i]->setVisible(places[i].Visible);
    }
    Refresh();
}

void TFrmPIAFull::VideCaches()
{
    for (TCachePeriode &c : m_caches)
        c = TCachePeriode{};
}

void TFrmPIAFull::Refresh()
{
    if (!m_panneaux[0])
        return;
    for (TPanneauPeriode *p : m_panneaux) {
        p->Clear();
        p->ScrollBox()->hide();
    }
    if (m_eleve) {
        try {
            for (int s = 0; s < NbSections; ++s) {
                if (!BoutonsSections[s]->isChecked())
                    continue;
                for (int n = 1; n <= 3; ++n)
                    if (BoutonsPeriodes[n - 1]->isChecked())
                        RemplitSection(TSection(s), n);
            }
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    for (TPanneauPeriode *p : m_panneaux)
        p->ScrollBox()->show();
}

void TFrmPIAFull::RemplitSection(TSection section, int n)
{
    TCachePeriode &c = m_caches[n - 1];
    TPanneauPeriode *panneau = m_panneaux[n - 1];
    auto charge = [&](int liste, auto &&lecture) {
        if (c.Charge[liste])
            return;
        ++c.Lectures;
        lecture();
        c.Charge[liste] = true;
    };
    switch (section) {
    case Observations:
        charge(0, [&] { c.Observations = m_eleve->GetObservationsPeriode(n); });
        break;
    case Actions:
        charge(1, [&] { c.Actions = m_eleve->GetActionsPeriode(n); });
        break;
    case Competences:
        charge(2, [&] { c.Competences = m_eleve->GetCompetencesATravailler(n); });
        break;
    case Engagements:
        charge(3, [&] { c.Engagements = m_eleve->GetEngagementsPeriode(n); });
        break;
    default:
        break;
    }
    panneau->AddSection(m_images[section], DefinitionSection(section).Entete);
    switch (section) {
    case Observations:
        for (const TLigneSuiviPeriode &o : std::as_const(c.Observations))
            panneau->AddTitledText(o.Matiere + QLatin1Char(':'), o.Texte);
        break;
    case Actions:
        for (const QString &a : std::as_const(c.Actions))
            panneau->AddBullet(a);
        break;
    case Competences:
        for (const TGroupeMatiere &g : GroupeParMatiere(c.Competences)) {
            QStringList libelles;
            for (const TLigneSuiviPeriode &l : g.Lignes)
                libelles << l.Texte;
            panneau->AddBulletList(g.Titre, libelles);
        }
        break;
    case Engagements:
        for (const TGroupeMatiere &g : GroupeParMatiere(c.Engagements))
            panneau->AddGroupedList(g.Titre, ItemsEngagements(g));
        break;
    default: {
        TInfosElevesAnnees *infos = m_ecole ? m_ecole->GetInfosElevesAnnees() : nullptr;
        const int tag = TagMemo(section, n);
        panneau->AddMemo(TexteMemo(infos ? infos->FindByEleve(m_eleve->ELEVE_ID) : nullptr, tag), tag);
        break;
    }
    }
}

void TFrmPIAFull::SaveMemo(TMemoNotSroll *memo)
{
    if (!memo || !m_eleve || !m_ecole)
        return;
    TInfosElevesAnnees *infos = m_ecole->GetInfosElevesAnnees();
    if (!infos)
        return;
    const QString texte = memo->toPlainText();
    TInfoEleveAnnee *info = infos->FindByEleve(m_eleve->ELEVE_ID);
    if (TexteMemo(info, memo->Tag) == texte || NomColonneMemo(memo->Tag).isEmpty())
        return;
    std::unique_ptr<TInfoEleveAnnee> nouveau;
    if (!info) {
        nouveau = std::make_unique<TInfoEleveAnnee>();
        nouveau->ELEVE_ID = m_eleve->ELEVE_ID;
        info = nouveau.get();
    }
    *ColonneMemo(*info, memo->Tag) = texte;
    infos->AddInfo(nouveau ? nouveau.release() : info);
    try {
        infos->Save();
    } catch (const Exception &e) {
        ShowError(QStringLiteral("L'enregistrement dans la base de données a échoué : ") + e.Message());
    }
}

QList<TNoeudDocument> TFrmPIAFull::DonneesImpression(int periode, const QList<TEleve *> &eleves)
{
    QList<TNoeudDocument> noeuds;
    if (!m_eleve || !m_ecole)
        return noeuds;
    for (TEleve *e : eleves)
        noeuds << NoeudPeriode(LitDonneesPeriode(*e, *m_ecole, periode), periode);
    return noeuds;
}

int TFrmPIAFull::PrintPeriode(int periode, const QList<TEleve *> &eleves)
{
    if (!m_eleve || !m_ecole)
        return 0;
    QList<TNoeudDocument> noeuds;
    try {
        noeuds = DonneesImpression(periode, eleves);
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
                     ModelePedagogie(QStringLiteral("PIAPeriode")), &arbre);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_eleve->Ecole
                                                             ? m_eleve->Ecole->GetLibelleAnneeScolaire()
                                                             : m_ecole->GetLibelleAnneeScolaire());
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    rapport.SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    rapport.SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    rapport.SetVariable(QStringLiteral("TelEcole"), GlobalParams.TEL_ECOLE);
    rapport.SetVariable(QStringLiteral("EmailEcole"), GlobalParams.MAIL_ECOLE);
    rapport.SetPicture(GlobalParams.Logo);
    rapport.ShowReport();
    return int(noeuds.size());
}

void TFrmPIAFull::Imprime(QEvent *event)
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

void TFrmPIAFull::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // The typing of the pupil leaving is saved by the panels' clearing.
        for (TPanneauPeriode *p : m_panneaux)
            if (p)
                p->Clear();
        m_eleve = m->WParamAs<TEleve>();
        VideCaches();
        Refresh();
        break;
    case MSG_ANNEE_CHANGEE:
        for (TPanneauPeriode *p : m_panneaux)
            if (p)
                p->Clear();
        m_eleve = nullptr;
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
        QWidget::customEvent(event);
        break;
    }
}

void RegisterPIAFullCommand()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnPIAFull");
    commande.Caption = QStringLiteral("Afficher le PIA");
    commande.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPIAFull(parent); }, 0))
            return;
        auto *form = dynamic_cast<TFrmPIAFull *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(commande));

    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnPIAFullProf");
    professeur.Caption = QStringLiteral("Afficher le PIA");
    professeur.Action = [](TFrmMain &main) { btnPIAFullProfClick(main); };
    professeur.Visible = [](const TFrmMain &) {
        return GlobalParams.OLDBULPROF >= 1 && GlobalParams.OLDBULPROF <= 3;
    };
    RegisterModuleCommand(std::move(professeur));
}

void btnPIAFullProfClick(TFrmMain &main)
{
    auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
    if (!espace)
        return;
    if (!espace->DockForm([](QWidget *parent) { return new TFrmPIAFull(parent); },
                          QStringLiteral("FrmPIAFull"), false))
        return;
    auto *form = dynamic_cast<TFrmPIAFull *>(espace->DockedWindow());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}
