/*
 * Builds a three-page wizard and carries out the steps its derived classes share, leaving the page
 * contents and the file itself to them. A derived class calls ConstruitPages first, since the
 * other methods use the widgets it creates without testing them. OuvreBienvenue then resets the
 * run, and the OnShow hooks hand control to the virtual wpVerificationShow and wpFinShow. The
 * marks on the check lines are shared state: VerifieLigneAdministrative sets the administrative
 * one, and PrepareFin reads it back to choose the text of the end page.
 */
#include "statistics/ui/AssistantStatistiques.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"
#include "platform/ui/WizardPages.h"
#include "shell/WindowMessages.h"
#include "statistics/StatistiquesReseau.h"
#include "statistics/ui/VerificationStatistiques.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kAsRoute = QStringLiteral("Principal");
const QString kAsFichierOccupe = QStringLiteral("Le fichier est en cours d'utilisation\r\nVeuillez fermer le fichier.");

} // namespace

const QString TAssistantStatistiques::kTexteAnomalies =
    QStringLiteral("Des anomalies ont été détectées. Appuyer sur le bouton suivant pour continuer la procédure.");
const QString TAssistantStatistiques::kTexteVerificationOk = QStringLiteral(
    "La vérification s'est déroulée correctement. Veuillez appuyer sur le bouton suivant pour continuer la procédure.");
const QString TAssistantStatistiques::kTexteExportEchoue =
    QStringLiteral("Un problème est survenu lors de l'exportation veuillez recommencer");

TAssistantStatistiques::TAssistantStatistiques(QWidget *parent, const QString &nom, const QString &titreRapport)
    : QDialog(parent), m_titreRapport(titreRapport)
{
    setObjectName(nom);
    setWindowTitle(QStringLiteral("Transmission des statistiques"));
    resize(720, 520);
    CreeEnvoi = [](TRouteStatistiques route) { return CreeEnvoiStatistiques(route); };
}

// Defaulted here rather than in the header, because destroying m_options needs the full
// TListeOption, which the header only forward-declares.
TAssistantStatistiques::~TAssistantStatistiques() = default;

// The page and label pointers have no initial value in the class, so this must run before anything
// that shows or fills a page. `bienvenue` is called without a test and must hold a function.
void TAssistantStatistiques::ConstruitPages(const std::function<void(QVBoxLayout *)> &bienvenue,
                                            const std::function<void(QVBoxLayout *)> &fin)
{
    auto *racine = new QVBoxLayout(this);
    Wizard1 = new TWizardPages(this);
    racine->addWidget(Wizard1);

    wpBienvenue = Wizard1->AddPage(QStringLiteral("wpBienvenue"), QStringLiteral("Transmission des statistiques"),
                                   QStringLiteral("Bienvenue sur l'assistant de transmissions des statistiques des élèves"));
    {
        auto *l = new QVBoxLayout(wpBienvenue);
        bienvenue(l);
        l->addStretch();
    }
    // The bool is ignored; the hook just records that the page was shown.
    wpBienvenue->OnShow = [this](bool) { m_bienvenueAffichee = true; };

    wpVerification = Wizard1->AddPage(QStringLiteral("wpVerification"), QStringLiteral("Vérification des données"),
                                      QStringLiteral("Cet écran vérifie l'intégrité des informations encodées"));
    {
        auto *l = new QVBoxLayout(wpVerification);
        lnAdministratif = new TLigneVerification(QStringLiteral("Données administratives :"), wpVerification);
        lnEleves = new TLigneVerification(QStringLiteral("Données des élèves :"), wpVerification);
        lnEnvoi = new TLigneVerification(QStringLiteral("Données à envoyer :"), wpVerification);
        lblResultat = new QLabel(wpVerification);
        lblResultat->setWordWrap(true);
        l->addWidget(lnAdministratif);
        l->addWidget(lnEleves);
        l->addWidget(lnEnvoi);
        l->addSpacing(12);
        l->addWidget(lblResultat);
        l->addStretch();
    }
    wpVerification->OnShow = [this](bool) { wpVerificationShow(); };

    wpFin = Wizard1->AddPage(QStringLiteral("wpFin"), QStringLiteral("Les données sont prêtes à être transmises"),
                             QStringLiteral("Vos données vont être préparées en envoyées."));
    wpFin->FinishVisible = true;
    {
        auto *l = new QVBoxLayout(wpFin);
        lblTexteFin = new QLabel(QStringLiteral("Appuyer sur le bouton \"Terminer\" pour générer et envoyer vos données."),
                                 wpFin);
        lblTexteFin->setWordWrap(true);
        l->addWidget(lblTexteFin);
        // `fin` defaults to an empty std::function, and calling an empty one throws, hence the
        // test.
        if (fin)
            fin(l);
        // Created hidden, yet usable at once: FichierNonEcrit can add rows while the check page is
        // showing, and PrepareFin reveals the list later.
        lvAnomalies = CreeListeAnomalies(wpFin);
        lvAnomalies->hide();
        l->addWidget(lvAnomalies, 1);
        lnkImprimer = new QLabel(QStringLiteral("<a href=\"#\">Imprimer le rapport</a>"), wpFin);
        lnkImprimer->hide();
        connect(lnkImprimer, &QLabel::linkActivated, this, [this] { ImprimeRapport(); });
        l->addWidget(lnkImprimer);
        l->addStretch();
    }
    // The virtual call is made when the page is shown, not while it is built, so the derived
    // class's version runs.
    wpFin->OnShow = [this](bool) { wpFinShow(); };

    Wizard1->AddRoute(kAsRoute, {wpBienvenue->Name, wpVerification->Name, wpFin->Name});
    Wizard1->SetRoute(kAsRoute);
    Wizard1->OnCancel = [this] { reject(); };
}

void TAssistantStatistiques::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Nothing in this class sets m_initialise. Until the derived class does, each show event runs
    // FormShow again.
    if (!m_initialise)
        FormShow();
}

void TAssistantStatistiques::OuvreBienvenue()
{
    // A new list for each run, so option codes kept from an earlier pass are dropped.
    // VerifieCodesOptions passes this object to the dialog, so this must happen before the check.
    m_options = std::make_unique<TListeOption>();
    Wizard1->ShowPage(wpBienvenue->Name, true);
    if (wpBienvenue->OnShow)
        wpBienvenue->OnShow(true);
    TEcole *ecole = Ecole();
    // Without a school the total is 0, and the three lines are still restarted.
    const int presents = ecole ? ecole->NbElevesPresents : 0;
    lnAdministratif->Demarre(presents);
    lnEleves->Demarre(presents);
    lnEnvoi->Demarre(presents);
}

// One pass of the check. True means the user confirmed the codes dialog and the pupils must be
// read again. False ends the check with the line already marked: Correct when no grid lacks its
// code, Erreur when the dialog was not confirmed.
bool TAssistantStatistiques::VerifieCodesOptions(TEcole &ecole,
                                                 const std::function<bool(const TEleveStatistique &)> &sansCode)
{
    QList<TEleveStatistique> eleves;
    ParcoursElevesStatistique(ecole, GlobalParams.ANNEE, [&](TEleve &, const TEleveStatistique &e) {
        if (sansCode(e))
            eleves << e;
        // Advances for every pupil visited, not just those without a code, because the line was
        // started with the number of pupils present.
        lnAdministratif->Avance();
    });
    QList<TGrille *> grilles;
    for (const TEleveStatistique &e : std::as_const(eleves)) {
        // Pupils are reduced to distinct grids, so a grid is asked about once: 30 pupils spread
        // over 2 grids put 2 entries in the dialog.
        TGrille *g = ecole.Grilles ? ecole.Grilles->GetGrille(e.ClasseCode, e.GrilleCode) : nullptr;
        if (g && !grilles.contains(g))
            grilles << g;
    }
    if (grilles.isEmpty()) {
        lnAdministratif->SetEtat(TLigneVerification::Etat::Correct);
        return false;
    }
    if (DemandeCodesOptionsGrilles(this, ecole, grilles, m_options.get()))
        return true;
    lnAdministratif->SetEtat(TLigneVerification::Etat::Erreur);
    return false;
}

void TAssistantStatistiques::VerifieLigneAdministrative(
    TEcole &ecole, const std::function<bool(const TEleveStatistique &)> &sansCode)
{
    lnAdministratif->Demarre(ecole.NbElevesPresents);
    // Each pass walks through all the pupils again, so the line goes back to its start before the
    // next one.
    for (int essai = 0; essai < 5 && VerifieCodesOptions(ecole, sansCode); ++essai)
        lnAdministratif->Demarre(ecole.NbElevesPresents);
}

void TAssistantStatistiques::FichierNonEcrit(const QStringList &refus, bool avertir, const QString &resultat)
{
    for (const QString &phrase : refus)
        AjouteAnomalie(lvAnomalies, QString(), QString(), QString(), phrase);
    // The warning about a file in use is for a failure that came with no sentence of its own; when
    // there are refusals, the list already explains them.
    if (refus.isEmpty() && avertir)
        ShowWarning(kAsFichierOccupe);
    lnEnvoi->SetEtat(TLigneVerification::Etat::Erreur);
    lblResultat->setText(resultat);
}

void TAssistantStatistiques::PrepareFin(bool anomalies)
{
    Wizard1->UpdateButtons();
    // Relies on the mark left by the check page. This text and the anomaly list below are
    // independent, so both can apply to the same run.
    if (lnAdministratif->EtatCourant() == TLigneVerification::Etat::Erreur) {
        Wizard1->lblTitre->setText(QStringLiteral("Erreur de la vérification des informations "));
        Wizard1->lblSousTitre->setText(QStringLiteral("La liste des codes d'options groupées n'est pas complète."));
        lblTexteFin->setText(QStringLiteral("Veuillez compléter la liste des codes d'options groupées et relancer "
                                            "l'assitant de transmission."));
    }
    if (anomalies) {
        lvAnomalies->show();
        lnkImprimer->show();
    }
}

void TAssistantStatistiques::ImprimeRapport()
{
    TEcole *ecole = Ecole();
    // The report is made from the rows now in the list widget, so clearing the list also empties
    // what can be printed. Without a school the year label is left empty.
    MontreRapportAnomalies(RapportAnomalies(lvAnomalies, m_titreRapport,
                                            ecole ? ecole->GetLibelleAnneeScolaire() : QString(),
                                            GlobalParams.NOM_ECOLE));
}

void TAssistantStatistiques::customEvent(QEvent *event)
{
    // The event's class is tested before its number, so an event of another class that shares a
    // number goes to QDialog instead of being taken for a message.
    if (!dynamic_cast<TWindowMessage *>(event))
        return QDialog::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        ImprimeRapport();
        break;
    case MSG_ANNEE_CHANGEE:
        AnneeChangee();
        lvAnomalies->clear();
        break;
    default:
        QDialog::customEvent(event);
    }
}
