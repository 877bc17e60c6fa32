/*
 * Wizard that checks last school year's pupils, writes the A.G.E. file into a working folder, then
 * copies it where the user wants or sends it. Initialise must come first, since the pages read the
 * school it creates. The verification page does the work once and leaves its result in the states
 * of three lines, the anomaly list and m_fichier. Finish relies on those alone: it refuses unless
 * the three lines are correct and a file was written.
 */
#include "statistics/ui/Wiz_Statistique.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/ui/WizardPages.h"
#include "statistics/StatistiquesAge.h"
#include "statistics/ui/VerificationStatistiques.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kAgeTitreRapport = QStringLiteral("Rapport des anomalies détectées avant l'envoi des statistiques");

} // namespace

TWizStatistique::TWizStatistique(QWidget *parent)
    : TAssistantStatistiques(parent, QStringLiteral("WizStatistique"), kAgeTitreRapport)
{
    // Held in a replaceable function, so the destination can be chosen without this dialog. An
    // empty string means that the user gave up.
    ChoisitDestination = [this](const QString &propose) {
        QFileDialog dlg(this, QStringLiteral("Enregistrer le fichier des statistiques"), propose,
                        QStringLiteral("Fichiers CSV (*.csv)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("csv"));
        dlg.selectFile(propose);
        if (ShowModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().constFirst();
    };
    ConstruitPages([this](QVBoxLayout *l) {
        auto *texte = new QLabel(QStringLiteral("Cet assistant vérifie puis transmet à l'administration les résultats "
                                                "des élèves de l'année scolaire écoulée."),
                                 wpBienvenue);
        texte->setWordWrap(true);
        l->addWidget(texte);
    });
    // The window closes only when Finish says the work is done; after a refusal or a failure it
    // stays open.
    Wizard1->OnFinish = [this] {
        if (Finish())
            accept();
    };
}

TWizStatistique::~TWizStatistique() = default;

void TWizStatistique::Initialise(TEcole *ecole)
{
    // The results belong to the year before the current one: with ANNEE at 2018, the school is
    // built for 2017, whatever year the caller has open.
    const int annee = GlobalParams.ANNEE - 1;
    // The wizard owns this separate school and takes only the filters and the site list from the
    // caller's. With no caller's school it uses level "0" and no site filter.
    m_ecole = std::make_unique<TEcole>(ecole ? ecole->NiveauFiltre : QStringLiteral("0"), annee,
                                       ecole ? ecole->CodeImplantationFiltre : QString(), false, TDateTime(),
                                       ecole ? ecole->ListeImplantations : std::nullopt, true);
}

void TWizStatistique::FormShow()
{
    m_initialise = true;
    wpBienvenue->Title = QStringLiteral("Transmission des statistiques ") +
                         (m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString()) +
                         QStringLiteral(" vers l'A.G.E. ");
    OuvreBienvenue();
}

void TWizStatistique::wpVerificationShow()
{
    if (m_verificationFaite || !m_ecole)
        return;
    // Set before the work starts, because the progress callback processes events and the page must
    // not begin a second check meanwhile. Coming back to the page therefore keeps the first
    // result.
    m_verificationFaite = true;
    lblResultat->clear();
    lvAnomalies->clear();
    // The question is asked only when the number is blank, thanks to the order of the two tests.
    if (GlobalParams.FASE.trimmed().isEmpty() && !DemandeFaseManquante(this)) {
        // Without the number no file can be named: nothing goes further.
        lnAdministratif->SetEtat(TLigneVerification::Etat::Erreur);
        lblResultat->setText(QStringLiteral("Le numéro FASE de l'établissement est requis pour préparer le fichier."));
        return;
    }
    // Selects the pupils who both belong in this sending and lack an option code; a missing code
    // on a pupil who is not sent does not matter.
    VerifieLigneAdministrative(*m_ecole, [](const TEleveStatistique &e) {
        return EleveAgeRetenu(e) && AgeCodeOptionManquant(e);
    });

    TContexteStatistique c = LireContexteStatistique(*m_ecole, nullptr);
    // Must be set before the file is written: the same context later goes to both EcrireFichierAge
    // and BuildAgeFileName.
    c.IdentifiantEnvoi = IdentifiantEmetteur();
    lnEleves->Demarre(m_ecole->NbElevesPresents);
    const QList<TLigneAge> lignes =
        ConstruitLignesAge(*m_ecole, c, GlobalParams.ANNEE, [this](int position, int total) {
            // The real total replaces the first estimate. It is kept at 1 or more, as a range of 0
            // to 0 would turn the bar into a busy animation.
            lnEleves->pbProgression->setMaximum(qMax(1, total));
            lnEleves->pbProgression->setValue(position);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    int retenues = 0;
    for (const TLigneAge &l : lignes) {
        // An empty Anomalie marks a usable line. With 100 lines of which 3 have an anomaly,
        // retenues is 97 and 3 rows join the list; the file is still written, but the pupils' line
        // turns to Erreur and Finish will refuse.
        if (l.Anomalie.isEmpty())
            ++retenues;
        else
            AjouteAnomalie(lvAnomalies, l.Nom, l.Prenom, l.Classe, l.Anomalie);
    }
    const bool anomalies = lvAnomalies->topLevelItemCount() > 0;
    lnEleves->SetEtat(anomalies ? TLigneVerification::Etat::Erreur : TLigneVerification::Etat::Correct);
    if (anomalies)
        lblResultat->setText(kTexteAnomalies);

    lnEnvoi->Demarre(retenues);
    QStringList refus;
    QString erreur;
    // An unusable working folder stops the test before any writing. On either failure m_fichier is
    // not set here.
    if (!m_dossier.isValid() ||
        !EcrireFichierAge(m_dossier.path(), c, m_ecole->AnneeScolaire, lignes, &refus, &erreur)) {
        FichierNonEcrit(refus, true, kTexteExportEchoue);
        return;
    }
    lnEnvoi->pbProgression->setValue(lnEnvoi->pbProgression->maximum());
    // The name is rebuilt from the same context and year as the writing used; if they differed,
    // m_fichier would point to a file that does not exist.
    m_fichier = QDir(m_dossier.path()).filePath(BuildAgeFileName(c, m_ecole->AnneeScolaire));
    lnEnvoi->SetEtat(TLigneVerification::Etat::Correct);
    if (!anomalies)
        lblResultat->setText(kTexteVerificationOk);
}

bool TWizStatistique::VerificationReussie() const
{
    return lnAdministratif->EtatCourant() == TLigneVerification::Etat::Correct &&
           lnEleves->EtatCourant() == TLigneVerification::Etat::Correct &&
           lnEnvoi->EtatCourant() == TLigneVerification::Etat::Correct;
}

void TWizStatistique::wpFinShow()
{
    const bool anomalies =
        lnEleves->EtatCourant() == TLigneVerification::Etat::Erreur || lvAnomalies->topLevelItemCount() > 0;
    PrepareFin(anomalies);
    // Comes after PrepareFin so that this subtitle is the one left standing.
    if (anomalies)
        Wizard1->lblSousTitre->setText(QStringLiteral("Des erreurs relatives aux élèves ont été trouvée."));
}

// True means the wizard may close. A TYPE_PO of 1 leads to a copy chosen by the user, another
// value to a direct sending.
bool TWizStatistique::Finish()
{
    if (!m_bienvenueAffichee || !m_ecole)
        return false;
    if (!VerificationReussie() || m_fichier.isEmpty()) {
        ShowWarning(QStringLiteral("Les données ne peuvent pas être transmises : la vérification a relevé des "
                                   "erreurs. Corrigez-les puis relancez l'assistant."));
        return false;
    }
    if (GlobalParams.TYPE_PO == 1) {
        const QString destination = ChoisitDestination ? ChoisitDestination(m_fichier) : QString();
        if (destination.isEmpty())
            return false;
        // When the user keeps the proposed path, source and destination are one file: the removal
        // below would delete the only copy. Nothing needs copying, so this counts as done.
        if (QFileInfo(destination).absoluteFilePath() == QFileInfo(m_fichier).absoluteFilePath())
            return true;
        // QFile::copy never overwrites, so an existing file has to go first.
        QFile::remove(destination);
        if (!QFile::copy(m_fichier, destination)) {
            ShowError(QStringLiteral("Le fichier n'a pas été copié.\r\nVeuillez vérifier si le fichier n'est pas "
                                     "ouvert dans une autre application eti vous possédez les droits d'écriture dans "
                                     "la destination."));
            return false;
        }
        ShowInfo(QStringLiteral("Le fichier a été copié dans le répertoire de destination."));
        return true;
    }
    std::unique_ptr<TEnvoiStatistiques> envoi = CreeEnvoi(TRouteStatistiques::Age);
    if (!envoi) {
        ShowError(EnvoiMessages::EnvoiImpossible);
        return false;
    }
    // Keeps a second click from starting another sending while this one runs.
    Wizard1->btnTerminer->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool envoye = envoi->Envoie(m_fichier);
    QApplication::restoreOverrideCursor();
    Wizard1->btnTerminer->setEnabled(true);
    if (!envoye) {
        ShowError(envoi->Erreur());
        return false;
    }
    ShowInfo(EnvoiMessages::DeposeAge);
    try {
        MarqueTachesAge(m_ecole->AnneeScolaire, GlobalParams.ANNEE);
    } catch (const Exception &e) {
        // A failure to mark the tasks is shown but still ends in true: the data has already left,
        // and keeping the wizard open would invite a second sending.
        ShowError(QStringLiteral("Les données ont été envoyées, mais la tâche n'a pas pu être marquée comme "
                                 "effectuée :\r\n") +
                  e.Message());
    }
    return true;
}

void OuvreStatistiquesAge(QWidget *parent, TEcole *ecole)
{
    TWizStatistique wiz(parent);
    // Before the display, because the welcome title takes its year label from the school created
    // here.
    wiz.Initialise(ecole);
    ShowModal(wiz);
}
