/*
 * Sends a school's yearly statistics to the network, from a wizard or in an unattended run. Both
 * ways pass through Initialise, which looks the school up by its FASE number, and end in Finish,
 * which gets the list of years due and hands them one at a time to EnvoieAnnee. The verification
 * page writes a trial file for the wizard's own year; EnvoieAnnee builds and writes a separate
 * file for the year it uploads. m_interactif chooses between dialogs and the technical log for
 * reporting problems, so SetParams has to be called before the window is shown.
 */
#include "statistics/ui/Wiz_StatistiqueWBE.h"

#include "core/Class_LogTechnique.h"
#include "core/GlobalRecords.h"
#include "core/Taches.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_CadreWBE.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "statistics/AnneesStatistiques.h"
#include "statistics/StatistiquesReseau.h"
#include "statistics/ui/VerificationStatistiques.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kWbeTitreRapport = QStringLiteral("Rapport des anomalies détectées");
const QString kWbeSourceServeur = QStringLiteral("SERVEUR QUIO");

// Pupils the network files consider: a class, secondary, present, not an
// integrated DASPA pupil.
QList<TEleveStatistique> WbeElevesRetenus(TEcole &ecole, TLigneVerification *ligne)
{
    QList<TEleveStatistique> eleves;
    ParcoursElevesStatistique(ecole, GlobalParams.ANNEE, [&](TEleve &, const TEleveStatistique &e) {
        if (EleveStatistiqueRetenu(e))
            eleves << e;
        // Advances for a pupil who is filtered out too: the line follows the pupils visited, not
        // the ones kept. Callers with no line to move pass null.
        if (ligne)
            ligne->Avance();
    });
    return eleves;
}

QString WbeLibelleAnnee(int annee, int anneeCalendrier)
{
    // The calendar year's own label has a tight dash, the others a spaced one: in 2024, year 2024
    // gives "2024-2025" and year 2023 gives "2023 - 2024".
    if (annee == anneeCalendrier)
        return QStringLiteral("Année scolaire %1-%2").arg(annee).arg(annee + 1);
    return QStringLiteral("Année scolaire %1 - %2").arg(annee).arg(annee + 1);
}

} // namespace

TWizStatistiqueWBE::TWizStatistiqueWBE(QWidget *parent)
    : TAssistantStatistiques(parent, QStringLiteral("WizStatistiqueWBE"), kWbeTitreRapport)
{
    // The base class calls back to fill its pages: the first function adds the choices to the
    // welcome page, the second the progress widgets to the last page.
    ConstruitPages(
        [this](QVBoxLayout *l) {
            l->addWidget(new QLabel(
                QStringLiteral("Ce module vous permet de transmettre vers le PO les statistiques demandées."),
                wpBienvenue));
            l->addWidget(new QLabel(QStringLiteral("Veuillez choisir les statistiques à envoyer :"), wpBienvenue));
            auto *g = new QGridLayout;
            btnIconeWBE = new QToolButton(wpBienvenue);
            btnIconeWBE->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
            rbStatistiquesWBE = new QRadioButton(QStringLiteral("Statistiques de population WBE"), wpBienvenue);
            rbStatistiquesAGE = new QRadioButton(QStringLiteral("Statistiques A.G.E. (FWB)"), wpBienvenue);
            lblEtatAge = new QLabel(wpBienvenue);
            btnIconeCarnet = new QToolButton(wpBienvenue);
            btnIconeCarnet->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
            rbCarnetAttribution = new QRadioButton(QStringLiteral("Carnet d'attribution"), wpBienvenue);
            rbCarnetAttribution->setEnabled(false);
            g->addWidget(btnIconeWBE, 0, 0);
            g->addWidget(rbStatistiquesWBE, 0, 1);
            g->addWidget(rbStatistiquesAGE, 1, 1);
            g->addWidget(lblEtatAge, 1, 2);
            g->addWidget(btnIconeCarnet, 2, 0);
            g->addWidget(rbCarnetAttribution, 2, 1);
            g->setColumnStretch(2, 1);
            l->addLayout(g);
            connect(btnIconeWBE, &QToolButton::clicked, this, [this] { rbStatistiquesWBE->setChecked(true); });
            connect(btnIconeCarnet, &QToolButton::clicked, this, [this] { rbCarnetAttribution->setChecked(true); });
        },
        [this](QVBoxLayout *l) {
            panProgression = new QWidget(wpFin);
            auto *p = new QGridLayout(panProgression);
            lblEleve = new QLabel(panProgression);
            lblPourcentage = new QLabel(panProgression);
            pbEleve = new QProgressBar(panProgression);
            pbEleve->setTextVisible(false);
            p->addWidget(lblEleve, 0, 0);
            p->addWidget(lblPourcentage, 0, 1, Qt::AlignRight);
            p->addWidget(pbEleve, 1, 0, 1, 2);
            // Hidden until EnvoieAnnee has a year to build; the label below stays hidden until an
            // interactive upload starts.
            panProgression->hide();
            l->addWidget(panProgression);
            lblEnvoiEnCours = new QLabel(QStringLiteral("Envoi en cours. Veuillez patienter..."), wpFin);
            lblEnvoiEnCours->hide();
            l->addWidget(lblEnvoiEnCours);
        });
    wpBienvenue->OnCanHide = [this](bool forward) { return wpBienvenueCanHide(forward); };
    // Finish's result is not used here: the lists of years sent and failed stay readable after the
    // wizard closes.
    Wizard1->OnFinish = [this] {
        // Every year was reported, sent or not: the run is over.
        Finish();
        accept();
    };
}

TWizStatistiqueWBE::~TWizStatistiqueWBE() = default;

void TWizStatistiqueWBE::SetParams(TEcole *ecole, bool interactif, const QString &source)
{
    m_ecole = ecole;
    m_interactif = interactif;
    m_source = source;
}

// The levels used in this class are 0 for the start and end of a run, 2 for an unknown school and
// 3 for a year that failed. The value is narrowed to quint8, so a new level has to fit in 0 to
// 255.
void TWizStatistiqueWBE::Journal(const QString &message, int niveau)
{
    CreateGlobalLogTechnique().Write(2, 0, message, GetComputerNameStr(), GetVersionApplication(), m_source,
                                     quint8(niveau));
}

void TWizStatistiqueWBE::DesactiveWBE()
{
    rbStatistiquesWBE->setChecked(false);
    rbStatistiquesWBE->setEnabled(false);
    // The icon goes with its radio button: its click calls setChecked, which works on a disabled
    // button too and would bring the choice back.
    btnIconeWBE->setEnabled(false);
    wpBienvenue->NextEnabled = false;
    Wizard1->UpdateButtons();
}

void TWizStatistiqueWBE::FormShow()
{
    m_initialise = true;
    Initialise();
}

// Returns whether the network statistics can be sent. With an unknown school the unattended run
// logs it and stops here, while the wizard warns, disables that choice and carries on, because the
// state of the administration statistics still has to be shown.
bool TWizStatistiqueWBE::Initialise()
{
    m_ecolesWBE = std::make_unique<TEcolesWBE>();
    // m_ecoleReseau comes from the list made just above, so the two are renewed together at each
    // call.
    m_ecoleReseau = m_ecolesWBE->FindByFase(GlobalParams.FASE);
    bool utilisable = m_ecoleReseau != nullptr;
    if (!m_ecoleReseau) {
        if (!m_interactif) {
            Journal(QStringLiteral("Le numéro phase de l'école est incorrect ou manquant"), 2);
            return false;
        }
        ShowWarning(QStringLiteral("Le numéro FASE de l'école est incorrect ou manquant.\r\nVeuillez corriger "
                                   "celui-ci dans ZAVEZUZID -> Gestion des paramètres"));
        DesactiveWBE();
    }
    if (m_interactif && utilisable) {
        // Tried now so that the user learns on the welcome page, not after the verification, that
        // nothing can be sent. A null sender counts as an unavailable one. The unattended run
        // skips this test and finds out in EnvoieAnnee.
        std::unique_ptr<TEnvoiStatistiques> envoi = CreeEnvoi(TRouteStatistiques::ReseauInteractif);
        if (!envoi || !envoi->Disponible()) {
            DesactiveWBE();
            utilisable = false;
        }
    }
    if (m_interactif) {
        TTaches taches;
        lblEtatAge->setText(QStringLiteral("(non envoyées)"));
        // With no such task on record the administration choice stays open. A task already done
        // closes it, and its action date, when set, replaces the default text.
        if (TTache *t = taches.FindTache(Tache::StatistiquesAge)) {
            bool bloque = false;
            if (t->FLG_EFFECTUE) {
                bloque = true;
                if (!t->DATE_ACTION.IsZero())
                    lblEtatAge->setText(QStringLiteral("(envoyées le ") +
                                        QLocale(QLocale::French).toString(t->DATE_ACTION.ToDate(),
                                                                          QStringLiteral("d MMM yyyy")) +
                                        QLatin1Char(')'));
            } else if (!t->DATE_MAX.IsZero() && Clock::Now() < t->DATE_MAX) {
                // A task not yet done closes the choice as long as its DATE_MAX is ahead; a zero
                // date, or one already reached, leaves it open.
                bloque = true;
            }
            if (bloque) {
                rbStatistiquesAGE->setEnabled(false);
                // With the other choice closed, the network statistics are preselected, unless
                // DesactiveWBE has just ruled them out.
                if (utilisable)
                    rbStatistiquesWBE->setChecked(true);
            }
        }
    }
    OuvreBienvenue();
    return utilisable;
}

bool TWizStatistiqueWBE::wpBienvenueCanHide(bool forward)
{
    // Going back needs no choice; the checks below only guard the way forward.
    if (!forward)
        return true;
    if (!rbStatistiquesWBE->isChecked() && !rbStatistiquesAGE->isChecked()) {
        ShowWarning(QStringLiteral("Veuillez choisir le type de statistiques à envoyer"));
        return false;
    }
    // The administration statistics have their own window. This wizard hides, lets the callback
    // run, then closes as rejected; returning false keeps it from also moving on to its
    // verification page.
    if (rbStatistiquesAGE->isChecked()) {
        hide();
        if (OuvreStatistiquesAge)
            OuvreStatistiquesAge(m_ecole);
        reject();
        return false;
    }
    return true;
}

// Shared by the verification and the upload, so that both build their rows with the same sender
// identifier.
TContexteStatistique TWizStatistiqueWBE::Contexte(TEcole &ecole) const
{
    TContexteStatistique c = LireContexteStatistique(ecole, m_ecolesWBE.get());
    c.IdentifiantEnvoi = IdentifiantEmetteur();
    return c;
}

void TWizStatistiqueWBE::wpVerificationShow()
{
    // Runs once: the flag is set before the work starts, so coming back to the page does not
    // repeat it. Without a year the flag stays clear and a later display can still do the check.
    if (m_verificationFaite || !m_ecole)
        return;
    m_verificationFaite = true;
    lblResultat->clear();
    bool anomalies = false;
    if (GlobalParams.FASE.trimmed().isEmpty()) {
        if (DemandeFaseManquante(this))
            anomalies = true;
    }
    lnAdministratif->SetEtat(TLigneVerification::Etat::Attente);
    // The administrative line looks for kept pupils whose option group code is "erreur"; pupils
    // the network files leave out are not tested.
    VerifieLigneAdministrative(*m_ecole, [](const TEleveStatistique &e) {
        return EleveStatistiqueRetenu(e) && GetOptionGroupCode(e) == QLatin1String("erreur");
    });

    // The row check accepts every row: building them is the check.
    lnEleves->Demarre(m_ecole->NbElevesPresents);
    const TContexteStatistique c = Contexte(*m_ecole);
    const QList<TEleveStatistique> eleves = WbeElevesRetenus(*m_ecole, lnEleves);
    QStringList lignes;
    for (const TEleveStatistique &e : eleves)
        lignes << BuildPupilRow(c, e);
    lnEleves->SetEtat(TLigneVerification::Etat::Correct);
    if (anomalies)
        lblResultat->setText(kTexteAnomalies);

    // The loop does no work of its own: it only runs the line to its end, once per kept pupil,
    // before the file is written in a single call.
    lnEnvoi->Demarre(eleves.size());
    for (int i = 0; i < eleves.size(); ++i)
        lnEnvoi->Avance();
    QStringList refus;
    QString erreur;
    const QString nom = BuildFileBaseName(c, m_ecole->AnneeScolaire) + QStringLiteral(".csv");
    // The folder is tested first, so nothing is written when it could not be created. Refusals,
    // when there are some, are shown in place of the general failure text, and the early return
    // leaves the line without its Correct state.
    if (!m_dossier.isValid() || !EcrireFichierStatistique(m_dossier.path(), nom, lignes, &refus, &erreur)) {
        FichierNonEcrit(refus, m_interactif, refus.isEmpty() ? kTexteExportEchoue : refus.join(QLatin1Char('\n')));
        return;
    }
    lnEnvoi->SetEtat(TLigneVerification::Etat::Correct);
    lblResultat->setText(kTexteVerificationOk);
}

void TWizStatistiqueWBE::wpFinShow()
{
    wpFin->FinishVisible = true;
    // The last page is prepared according to whether the anomaly list has at least one row.
    PrepareFin(lvAnomalies->topLevelItemCount() > 0);
}

// Builds, writes and uploads the file of one year. True means that the sender accepted it;
// otherwise the year counts as failed in Finish, and `erreur` holds the reason when there is one
// to give.
bool TWizStatistiqueWBE::EnvoieAnnee(TEcole &ecole, QString &erreur)
{
    erreur.clear();
    panProgression->show();
    // Hides the panel on each way out, the early returns and exceptions included.
    auto cache = qScopeGuard([this] { panProgression->hide(); });
    const TContexteStatistique c = Contexte(ecole);
    // At least 1, because the percentage below divides by it and a progress bar with a maximum of
    // 0 turns into a busy indicator.
    const int total = qMax(1, ecole.NbEleves);
    TFichierReseau fichier = ConstruitFichierReseau(
        ecole, c, true, GlobalParams.ANNEE, [this, total](int position, int, const TEleveStatistique &e) {
            pbEleve->setMaximum(total);
            pbEleve->setValue(qMin(position, total));
            // Rounded to the nearest whole number: pupil 1 of 3 gives 33 %, pupil 2 of 3 gives 67
            // %.
            lblPourcentage->setText(QString::asprintf("%d %%", int(std::lround(100.0 * position / total))));
            lblEleve->setText(e.Nom.toUpper() + QLatin1Char(' ') + e.Prenom + QStringLiteral(" (") +
                              e.LibelleClasse + QLatin1Char(')'));
            // Repaints the bar during the build. User input is held back, so a click cannot start
            // a second Finish inside this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    QStringList refus;
    QString erreurFichier;
    if (!m_dossier.isValid() ||
        !EcrireFichierStatistique(m_dossier.path(), fichier.Nom, fichier.Lignes, &refus, &erreurFichier)) {
        // Refused rows join the anomaly list, and the same sentences, one per line, become the
        // error text. With no refusal the file error is used instead.
        for (const QString &phrase : std::as_const(refus))
            AjouteAnomalie(lvAnomalies, QString(), QString(), QString(), phrase);
        erreur = refus.isEmpty() ? erreurFichier : refus.join(QStringLiteral("\r\n"));
        if (!m_interactif)
            Journal(erreur, 3);
        return false;
    }
    // A year with no pupil to send is not uploaded and counts as failed, so the run cannot end as
    // a full success.
    if (fichier.Lignes.isEmpty()) {
        // The server's operator must see why a year did not go.
        if (!m_interactif)
            Journal(QStringLiteral("Aucun élève à envoyer pour l'année scolaire %1-%2")
                        .arg(ecole.AnneeScolaire)
                        .arg(ecole.AnneeScolaire + 1),
                    3);
        return false;
    }

    lblTexteFin->setText(QStringLiteral("Envoi du fichier vers l'ETNIC"));
    std::unique_ptr<TEnvoiStatistiques> envoi =
        CreeEnvoi(m_interactif ? TRouteStatistiques::ReseauInteractif : TRouteStatistiques::ReseauServeur);
    if (!envoi) {
        erreur = EnvoiMessages::EnvoiImpossible;
        return false;
    }
    // Keeps "Terminer" from being pressed again during the upload. The wait label and cursor are
    // for a user only; the unattended run shows neither.
    Wizard1->btnTerminer->setEnabled(false);
    lblEnvoiEnCours->setVisible(m_interactif);
    if (m_interactif)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool envoye = envoi->Envoie(QDir(m_dossier.path()).filePath(fichier.Nom));
    if (m_interactif)
        QApplication::restoreOverrideCursor();
    Wizard1->btnTerminer->setEnabled(true);
    lblEnvoiEnCours->hide();
    if (!envoye) {
        erreur = envoi->Erreur();
        // The log takes the sender's own log text when it has one, otherwise the message meant for
        // the user.
        if (!m_interactif)
            Journal(envoi->ErreurJournal().isEmpty() ? envoi->Erreur() : envoi->ErreurJournal(), 3);
        return false;
    }
    return true;
}

// Sends the years due, one after the other. The result lists are emptied before the first test, so
// after a refused call they do not still show the previous run.
bool TWizStatistiqueWBE::Finish()
{
    m_envoyees.clear();
    m_echouees.clear();
    if (!m_bienvenueAffichee || !m_ecole)
        return false;
    Journal(QStringLiteral("Début de la procédure d'envoi des statistiques"), 0);
    const TDateTime aujourdhui = Clock::Now();
    // The archives can come into play only with the Debug menu visible and a user present: the
    // unattended run passes false whatever DebugVisible says, as nobody could answer the question.
    const QList<int> annees = AnneesEnvoiStatistiques(
        DebugVisible && m_interactif,
        [] { return AskConfirmation(QString::fromUtf8(kQuestionArchivesStatistiques)); }, aujourdhui);
    const int anneeCalendrier = aujourdhui.Year();
    for (int annee : annees) {
        lblTexteFin->setText(WbeLibelleAnnee(annee, anneeCalendrier));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_ptr<TEcole> propre;
        TEcole *ecole = m_ecole;
        // The wizard's year is used as it is; another one is loaded with the same level filter and
        // sites and lives for this turn of the loop only. With the wizard on 2024 and the years
        // 2023 and 2024 due, only 2023 is loaded. The last argument is true for years before the
        // program's.
        if (m_ecole->AnneeScolaire != annee) {
            propre = std::make_unique<TEcole>(m_ecole->NiveauFiltre, annee, m_ecole->CodeImplantationFiltre, false,
                                              TDateTime(), m_ecole->ListeImplantations, annee < GlobalParams.ANNEE);
            ecole = propre.get();
        }
        QString erreur;
        bool envoye = false;
        // An exception costs only its own year: it becomes that year's error and the loop goes on
        // to the next.
        try {
            envoye = EnvoieAnnee(*ecole, erreur);
        } catch (const Exception &e) {
            erreur = e.Message();
            if (!m_interactif)
                Journal(erreur, 3);
        }
        if (envoye) {
            m_envoyees << annee;
            continue;
        }
        m_echouees << annee;
        if (m_interactif)
            ShowError(QStringLiteral("Une erreur s'est produite pendant le transfert. Vos données n'ont pas été "
                                     "envoyées.\r\n\r\n") +
                      erreur);
    }
    Journal(QStringLiteral("Fin de la procédure d'envoi des statistiques"), 0);
    // A run with no year due has no failure but is not a success either: at least one year must
    // have been sent.
    const bool toutEnvoye = m_echouees.isEmpty() && !m_envoyees.isEmpty();
    if (m_interactif && m_echouees.isEmpty())
        ShowInfo(QStringLiteral("Les données ont été déposées sur le serveur de statistiques."));
    return toutEnvoye;
}

// Goes from Initialise straight to Finish, without the pages, so the verification and its trial
// file are skipped. The mode is forced to unattended first because Initialise already depends on
// it.
bool TWizStatistiqueWBE::RunPopulationStatistics()
{
    m_initialise = true;
    m_interactif = false;
    if (!Initialise()) {
        // Unknown school: the run writes its opening and closing lines only.
        Journal(QStringLiteral("Début de la procédure d'envoi des statistiques"), 0);
        Journal(QStringLiteral("Fin de la procédure d'envoi des statistiques"), 0);
        return false;
    }
    rbStatistiquesWBE->setChecked(true);
    return Finish();
}

void TWizStatistiqueWBE::AnneeChangee()
{
    // Without a parent, or when its window is not the main one, the cast gives null and the wizard
    // keeps its year. The year is only borrowed, so the pointer has to follow the main window's.
    if (auto *main = qobject_cast<TFrmMain *>(parentWidget() ? parentWidget()->window() : nullptr))
        m_ecole = main->Ecole();
}
