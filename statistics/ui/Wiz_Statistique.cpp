#include "statistics/ui/Wiz_Statistique.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "statistics/StatistiquesAge.h"
#include "statistics/ui/VerificationStatistiques.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kAgeRoute = QStringLiteral("Principal");
const QString kAgeAnomalies =
    QStringLiteral("Des anomalies ont été détectées. Appuyer sur le bouton suivant pour continuer la procédure.");
const QString kAgeVerificationOk = QStringLiteral(
    "La vérification s'est déroulée correctement. Veuillez appuyer sur le bouton suivant pour continuer la procédure.");
const QString kAgeFichierOccupe = QStringLiteral("Le fichier est en cours d'utilisation\r\nVeuillez fermer le fichier.");
const QString kAgeExportEchoue = QStringLiteral("Un problème est survenu lors de l'exportation veuillez recommencer");

struct TAgeEleve
{
    TEleve *eleve;
    TEleveStatistique stat;
};

QList<TAgeEleve> AgeElevesRetenus(TEcole &ecole, TLigneVerification *ligne)
{
    QList<TAgeEleve> eleves;
    ParcoursElevesStatistique(ecole, GlobalParams.ANNEE, [&](TEleve &eleve, const TEleveStatistique &e) {
        if (EleveAgeRetenu(e))
            eleves << TAgeEleve{&eleve, e};
        if (ligne)
            ligne->Avance();
    });
    return eleves;
}

} // namespace

TWizStatistique::TWizStatistique(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizStatistique"));
    setWindowTitle(QStringLiteral("Transmission des statistiques"));
    resize(720, 520);
    CreeEnvoi = [](TRouteStatistiques route) { return CreeEnvoiStatistiques(route); };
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
    ConstruitPages();
}

TWizStatistique::~TWizStatistique() = default;

void TWizStatistique::ConstruitPages()
{
    auto *racine = new QVBoxLayout(this);
    Wizard1 = new TWizardPages(this);
    racine->addWidget(Wizard1);

    wpBienvenue = Wizard1->AddPage(QStringLiteral("wpBienvenue"), QStringLiteral("Transmission des statistiques"),
                                   QStringLiteral("Bienvenue sur l'assistant de transmissions des statistiques des élèves"));
    {
        auto *l = new QVBoxLayout(wpBienvenue);
        auto *texte = new QLabel(QStringLiteral("Cet assistant vérifie puis transmet à l'administration les résultats "
                                                "des élèves de l'année scolaire écoulée."),
                                 wpBienvenue);
        texte->setWordWrap(true);
        l->addWidget(texte);
        l->addStretch();
    }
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
        lvAnomalies = CreeListeAnomalies(wpFin);
        lvAnomalies->hide();
        l->addWidget(lvAnomalies, 1);
        lnkImprimer = new QLabel(QStringLiteral("<a href=\"#\">Imprimer le rapport</a>"), wpFin);
        lnkImprimer->hide();
        connect(lnkImprimer, &QLabel::linkActivated, this, [this] { ImprimeRapport(); });
        l->addWidget(lnkImprimer);
        l->addStretch();
    }
    wpFin->OnShow = [this](bool) { wpFinShow(); };

    Wizard1->AddRoute(kAgeRoute, {wpBienvenue->Name, wpVerification->Name, wpFin->Name});
    Wizard1->SetRoute(kAgeRoute);
    Wizard1->OnFinish = [this] {
        if (Finish())
            accept();
    };
    Wizard1->OnCancel = [this] { reject(); };
}

void TWizStatistique::Initialise(TEcole *ecole)
{
    const int annee = GlobalParams.ANNEE - 1;
    m_ecole = std::make_unique<TEcole>(ecole ? ecole->NiveauFiltre : QStringLiteral("0"), annee,
                                       ecole ? ecole->CodeImplantationFiltre : QString(), false, TDateTime(),
                                       ecole ? ecole->ListeImplantations : std::nullopt, true);
}

void TWizStatistique::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_initialise)
        FormShow();
}

void TWizStatistique::FormShow()
{
    m_initialise = true;
    m_options = std::make_unique<TListeOption>();
    wpBienvenue->Title = QStringLiteral("Transmission des statistiques ") +
                         (m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString()) +
                         QStringLiteral(" vers l'A.G.E. ");
    Wizard1->ShowPage(wpBienvenue->Name, true);
    if (wpBienvenue->OnShow)
        wpBienvenue->OnShow(true);
    const int presents = m_ecole ? m_ecole->NbElevesPresents : 0;
    lnAdministratif->Demarre(presents);
    lnEleves->Demarre(presents);
    lnEnvoi->Demarre(presents);
}

bool TWizStatistique::VerifieCodesOptions()
{
    QList<TGrille *> grilles;
    for (const TAgeEleve &a : AgeElevesRetenus(*m_ecole, lnAdministratif)) {
        if (!AgeCodeOptionManquant(a.stat))
            continue;
        TGrille *g =
            m_ecole->Grilles ? m_ecole->Grilles->GetGrille(a.stat.ClasseCode, a.stat.GrilleCode) : nullptr;
        if (g && !grilles.contains(g))
            grilles << g;
    }
    if (grilles.isEmpty()) {
        lnAdministratif->SetEtat(TLigneVerification::Etat::Correct);
        return false;
    }
    if (DemandeCodesOptionsGrilles(this, *m_ecole, grilles, m_options.get()))
        return true;
    lnAdministratif->SetEtat(TLigneVerification::Etat::Erreur);
    return false;
}

void TWizStatistique::wpVerificationShow()
{
    if (m_verificationFaite || !m_ecole)
        return;
    m_verificationFaite = true;
    lblResultat->clear();
    lvAnomalies->clear();
    if (GlobalParams.FASE.trimmed().isEmpty() && !DemandeFaseManquante(this)) {
        // Without the number no file can be named: nothing goes further.
        lnAdministratif->SetEtat(TLigneVerification::Etat::Erreur);
        lblResultat->setText(QStringLiteral("Le numéro FASE de l'établissement est requis pour préparer le fichier."));
        return;
    }
    lnAdministratif->Demarre(m_ecole->NbElevesPresents);
    for (int essai = 0; essai < 5 && VerifieCodesOptions(); ++essai)
        lnAdministratif->Demarre(m_ecole->NbElevesPresents);

    TContexteStatistique c = LireContexteStatistique(*m_ecole, nullptr);
    c.IdentifiantEnvoi = IdentifiantEmetteur();
    lnEleves->Demarre(m_ecole->NbElevesPresents);
    const QList<TLigneAge> lignes =
        ConstruitLignesAge(*m_ecole, c, GlobalParams.ANNEE, [this](int position, int total) {
            lnEleves->pbProgression->setMaximum(qMax(1, total));
            lnEleves->pbProgression->setValue(position);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    int retenues = 0;
    for (const TLigneAge &l : lignes) {
        if (l.Anomalie.isEmpty())
            ++retenues;
        else
            AjouteAnomalie(lvAnomalies, l.Nom, l.Prenom, l.Classe, l.Anomalie);
    }
    const bool anomalies = lvAnomalies->topLevelItemCount() > 0;
    lnEleves->SetEtat(anomalies ? TLigneVerification::Etat::Erreur : TLigneVerification::Etat::Correct);
    if (anomalies)
        lblResultat->setText(kAgeAnomalies);

    lnEnvoi->Demarre(retenues);
    QStringList refus;
    QString erreur;
    if (!m_dossier.isValid() ||
        !EcrireFichierAge(m_dossier.path(), c, m_ecole->AnneeScolaire, lignes, &refus, &erreur)) {
        for (const QString &phrase : std::as_const(refus))
            AjouteAnomalie(lvAnomalies, QString(), QString(), QString(), phrase);
        if (refus.isEmpty())
            ShowWarning(kAgeFichierOccupe);
        lnEnvoi->SetEtat(TLigneVerification::Etat::Erreur);
        lblResultat->setText(kAgeExportEchoue);
        return;
    }
    lnEnvoi->pbProgression->setValue(lnEnvoi->pbProgression->maximum());
    m_fichier = QDir(m_dossier.path()).filePath(BuildAgeFileName(c, m_ecole->AnneeScolaire));
    lnEnvoi->SetEtat(TLigneVerification::Etat::Correct);
    if (!anomalies)
        lblResultat->setText(kAgeVerificationOk);
}

bool TWizStatistique::VerificationReussie() const
{
    return lnAdministratif->EtatCourant() == TLigneVerification::Etat::Correct &&
           lnEleves->EtatCourant() == TLigneVerification::Etat::Correct &&
           lnEnvoi->EtatCourant() == TLigneVerification::Etat::Correct;
}

void TWizStatistique::wpFinShow()
{
    Wizard1->UpdateButtons();
    if (lnAdministratif->EtatCourant() == TLigneVerification::Etat::Erreur) {
        Wizard1->lblTitre->setText(QStringLiteral("Erreur de la vérification des informations "));
        Wizard1->lblSousTitre->setText(QStringLiteral("La liste des codes d'options groupées n'est pas complète."));
        lblTexteFin->setText(QStringLiteral("Veuillez compléter la liste des codes d'options groupées et relancer "
                                            "l'assitant de transmission."));
    }
    if (lnEleves->EtatCourant() == TLigneVerification::Etat::Erreur || lvAnomalies->topLevelItemCount() > 0) {
        lvAnomalies->show();
        lnkImprimer->show();
        Wizard1->lblSousTitre->setText(QStringLiteral("Des erreurs relatives aux élèves ont été trouvée."));
    }
}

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
        if (QFileInfo(destination).absoluteFilePath() == QFileInfo(m_fichier).absoluteFilePath())
            return true;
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
        ShowError(QStringLiteral("Les données ont été envoyées, mais la tâche n'a pas pu être marquée comme "
                                 "effectuée :\r\n") +
                  e.Message());
    }
    return true;
}

std::unique_ptr<TRapport2> TWizStatistique::PrepareRapport() const
{
    return RapportAnomalies(lvAnomalies, QStringLiteral("Rapport des anomalies détectées avant l'envoi des statistiques"),
                            m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString(), GlobalParams.NOM_ECOLE);
}

void TWizStatistique::ImprimeRapport()
{
    MontreRapportAnomalies(PrepareRapport());
}

void TWizStatistique::customEvent(QEvent *event)
{
    if (!dynamic_cast<TWindowMessage *>(event))
        return QDialog::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        ImprimeRapport();
        break;
    case MSG_ANNEE_CHANGEE:
        // The wizard keeps its own year: only the list shown belonged to the old view.
        lvAnomalies->clear();
        break;
    default:
        QDialog::customEvent(event);
    }
}

void OuvreStatistiquesAge(QWidget *parent, TEcole *ecole)
{
    TWizStatistique wiz(parent);
    wiz.Initialise(ecole);
    ShowModal(wiz);
}
