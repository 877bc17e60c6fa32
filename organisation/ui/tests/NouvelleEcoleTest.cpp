// A school starting on an empty database, as the program's first start makes
// it, sets itself up through the windows alone: its identity and sites, its
// first class and its first pupil, who then shows in the main window.

#include "organisation/ui/tests/NouvelleEcoleOutils.h"
#include "core/ui/InputControls.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/MealsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/StudentSchema.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_CodeClasse.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/Wiz_Inscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace nouvelleecoletest {

using namespace nouvelleecole;

// The filter of sites hides the roots of the others.
bool Affiche(const QTreeWidgetItem *noeud)
{
    for (const QTreeWidgetItem *n = noeud; n; n = n->parent())
        if (n->isHidden())
            return false;
    return noeud != nullptr;
}

struct SiteSaisi
{
    QString code, court, long_, adresse, cp, localite, telephone;
};

const SiteSaisi kSites[] = {
    {QStringLiteral("CENTRE"), QStringLiteral("Centre"), QStringLiteral("Implantation du centre"),
     QStringLiteral("Rue de la Gare 4"), QStringLiteral("5000"), QStringLiteral("Namur"),
     QStringLiteral("081 22 33 44")},
    {QStringLiteral("JAMBES"), QStringLiteral("Jambes"), QStringLiteral("Implantation de Jambes"),
     QStringLiteral("Avenue Prince de Liège 12"), QStringLiteral("5100"), QStringLiteral("Jambes"),
     QStringLiteral("081 30 40 50")},
};

const QString kAdministrateur = QStringLiteral("MDIRECT");
const QString kMotPasseAdministrateur = QStringLiteral("Ecole-2026!");

// The identity a school types, by setting.
const QList<QPair<QString, QString>> kIdentite = {
    {QStringLiteral("NOM_OFFIC"), QStringLiteral("Athénée royal des Deux Rives")},
    {QStringLiteral("NOM_ECOLE"), QStringLiteral("AR Deux Rives")},
    {QStringLiteral("ADRS_ECOLE"), QStringLiteral("Rue de la Gare 4")},
    {QStringLiteral("CP_ECOLE"), QStringLiteral("5000")},
    {QStringLiteral("LOCA_ECOLE"), QStringLiteral("Namur")},
    {QStringLiteral("FASE"), QStringLiteral("6021")},
    {QStringLiteral("DIR_NOM"), QStringLiteral("Lambert")},
    {QStringLiteral("DIR_PRENOM"), QStringLiteral("Anne")},
};

class NouvelleEcole : private NouvelleEcoleSchemas, public ::testing::Test
{
protected:
    NouvelleEcole()
    {
        // What the first start does once the empty database is made.
        DataModule1->LoadParameters();
        // A school day of the year the database was given: the enrolment's
        // date rules then hold whatever day the test runs.
        Clock::SetFixed(TDateTime::EncodeDateTime(annee, 10, 15, 10, 0, 0, 0));
        RegisterCodeClasseCommand();
        RegisterCodeGrilleCommand();
        RegisterInscriptionCommand();
        previousPause = SetBlinkPause([](QWidget *, int) {});
    }
    ~NouvelleEcole() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnClasse"));
        UnregisterModuleCommand(QStringLiteral("btnCodeGrille"));
        UnregisterModuleCommand(QStringLiteral("btnInscription"));
        SetBlinkPause(previousPause);
        Clock::Reset();
    }

    // The school's first administrator, as the login of an empty database
    // offers to create it.
    void CreeAdministrateur()
    {
        ASSERT_TRUE(FirstAdministratorNeeded());
        ASSERT_EQ(CreateFirstAdministrator({kAdministrateur, QStringLiteral("Delvaux"), QStringLiteral("Hélène"),
                                            kMotPasseAdministrateur, kMotPasseAdministrateur}),
                  QString());
    }

    // A session of that administrator, logged in as the login window does.
    void OuvrePrincipale()
    {
        main.reset();
        const TLoginResult login = VerifyLogin(kAdministrateur, kMotPasseAdministrateur);
        ASSERT_EQ(login.Kind, TLoginKind::Utilisateur);
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
    }

    void Envoie(TMessageFenetre message) { main->EnvoieAuModule(message); }

    // Through the main window's menu: the identity, the year the school
    // works in, the source of its pupils' records, its sites; saved.
    void RemplitParametres();
    // The class code and its grid through "Gestion des Classes" and
    // "Gestion des Codes Grille".
    void CreePremiereClasse() { nouvelleecole::CreePremiereClasse(*main); }
    // The first pupil through "Inscriptions"; its id.
    int InscritPremierEleve();
    // The class's details saved through the denomination tab, in a school
    // that has no teacher yet; the label shown.
    void SauveDenomination(QString &libelle);

    // The whole way, from the empty database to the pupil in the tree.
    void Parcours();

    // The sites the wizard offers: without any, the single entry "A".
    QStringList CourtsAttendus() const
    {
        QStringList courts;
        for (const SiteSaisi &s : sites)
            courts << s.court;
        return courts.isEmpty() ? QStringList{QStringLiteral("A")} : courts;
    }
    // The site code the pupil's studies get.
    QString SiteDeLEleve() const { return sites.isEmpty() ? QStringLiteral("A") : sites.last().code; }

    // The sites the school declares; the pupil goes to the last one.
    QList<SiteSaisi> sites{kSites[0], kSites[1]};
    GlobalsSnapshot globals;
    TestDataModule env;
    std::unique_ptr<TFrmMain> main;
    BlinkPause previousPause;
    // The year the database was given, and the one the school works in.
    const int annee = SchoolYearOf(Clock::Now());
    int anneeChoisie = annee;
};

// The sites through their dialog, as "Ajouter" opens it.
void AjouteSites(TFrmParam &param, const QList<SiteSaisi> &sites)
{
    for (const SiteSaisi &site : sites) {
        bool vu = false;
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto *fiche = dynamic_cast<TFrmImplantation *>(&d);
            EXPECT_NE(fiche, nullptr) << d.metaObject()->className();
            if (!fiche)
                return int(QDialog::Rejected);
            vu = true;
            Tape(fiche->edCode, site.code);
            Tape(fiche->edLibelleCourt, site.court);
            Tape(fiche->edLibelleLong, site.long_);
            Tape(fiche->edAdresse, site.adresse);
            Tape(fiche->edCodePostal, site.cp);
            Tape(fiche->edLocalite, site.localite);
            Tape(fiche->edTelephone, site.telephone);
            fiche->btnOk->click();
            return fiche->result();
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        param.btnAjouterImplantation->click();
        EXPECT_TRUE(vu) << site.code.toStdString();
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList()) << site.code.toStdString();
    }
}

void NouvelleEcole::RemplitParametres()
{
    bool ouverte = false;
    ScopedModalHandler fenetre([&](QDialog &d) {
        auto *param = dynamic_cast<TFrmParam *>(&d);
        EXPECT_NE(param, nullptr) << d.metaObject()->className();
        if (!param)
            return int(QDialog::Rejected);
        ouverte = true;
        auto *cmbAnnee = qobject_cast<QComboBox *>(param->ControleDe(QStringLiteral("ANNEE")));
        EXPECT_NE(cmbAnnee, nullptr);
        if (cmbAnnee) {
            EXPECT_EQ(cmbAnnee->currentData().toInt(), annee) << cmbAnnee->currentText().toStdString();
            const int choix = cmbAnnee->findData(anneeChoisie);
            EXPECT_GE(choix, 0);
            cmbAnnee->setCurrentIndex(choix);
            cmbAnnee->activated(choix);
        }
        for (const auto &[code, valeur] : kIdentite)
            Tape(param->ControleDe(code), valeur);
        // The school keeps its pupils' records in the program itself.
        auto *source = qobject_cast<QComboBox *>(param->ControleDe(QStringLiteral("SRCINFELEV")));
        EXPECT_NE(source, nullptr);
        if (source) {
            const int quio = source->findText(QStringLiteral("QUIO"));
            EXPECT_GE(quio, 0);
            source->setCurrentIndex(quio);
            source->activated(quio);
        }
        AjouteSites(*param, sites);
        EXPECT_EQ(param->lvImplantations->topLevelItemCount(), sites.size());
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        param->btnEnregistrer->click();
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
        return param->result();
    });
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    main->mnuParametresEcole->trigger();
    EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
    ASSERT_TRUE(ouverte);
}

int NouvelleEcole::InscritPremierEleve()
{
    AfficheOngletModule(*main, kModuleSignaletique);
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnInscription"));
    EXPECT_NE(commande, nullptr);
    if (!commande)
        return 0;
    EXPECT_TRUE(commande->isVisible());
    commande->trigger();
    auto *wiz = qobject_cast<TWizInscription *>(main->DockedForm());
    EXPECT_NE(wiz, nullptr);
    if (!wiz)
        return 0;
    // The choices name the school years in full.
    const QString suivante = QString::number(anneeChoisie + 1) + QStringLiteral(" - ") + QString::number(anneeChoisie + 2);
    EXPECT_EQ(wiz->rbInscriptionProchaine->text(), QStringLiteral("Inscription pour l'année scolaire ") + suivante);
    EXPECT_EQ(wiz->rbCloturer->text(), QStringLiteral("Clôturer l'année scolaire ") + QString::number(anneeChoisie) +
                                           QLatin1Char('-') + QString::number(anneeChoisie + 1));

    wiz->rbInscriptionCours->click();
    EXPECT_TRUE(wiz->wmWizard1->Next());
    EXPECT_EQ(wiz->wmWizard1->CurrentName(), QStringLiteral("wpDonneeGenerale"));
    Tape(wiz->edNom, QStringLiteral("Dupont"));
    Tape(wiz->edPrenom, QStringLiteral("Léa"));
    wiz->cmbSexe->setCurrentIndex(2);
    Tape(wiz->edDateNaissance, QStringLiteral("12/03/") + QString::number(anneeChoisie - 12));
    Tape(wiz->edLocaliteNais, QStringLiteral("Namur"));
    EXPECT_TRUE(wiz->wmWizard1->Next());
    Tape(wiz->edRue, QStringLiteral("Rue des Tilleuls"));
    Tape(wiz->edNumero, QStringLiteral("12"));
    Tape(wiz->edCP, QStringLiteral("5000"));
    Tape(wiz->edLocalite, QStringLiteral("Namur"));
    for (int pas = 0; pas < 10 && wiz->wmWizard1->CurrentName() != QStringLiteral("wpEtudeEnCours"); ++pas)
        EXPECT_TRUE(wiz->wmWizard1->Next()) << wiz->wmWizard1->CurrentName().toStdString();
    EXPECT_EQ(wiz->wmWizard1->CurrentName(), QStringLiteral("wpEtudeEnCours"));

    QStringList offerts;
    for (int i = 0; i < wiz->cmbimplantation->count(); ++i)
        offerts << wiz->cmbimplantation->itemText(i);
    EXPECT_EQ(offerts, CourtsAttendus());
    wiz->cmbimplantation->setCurrentIndex(wiz->cmbimplantation->count() - 1);
    wiz->cmbCodeClasse->setCurrentIndex(wiz->cmbCodeClasse->findText(QStringLiteral("1C")));
    EXPECT_EQ(wiz->cmbCodeClasse->currentText(), QStringLiteral("1C"));
    wiz->cmbCodeGrille->setCurrentIndex(wiz->cmbCodeGrille->findText(QStringLiteral("1C")));
    EXPECT_EQ(wiz->cmbCodeGrille->currentText(), QStringLiteral("1C"));
    Tape(wiz->edSousClasse, QStringLiteral("A"));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        wiz->wmWizard1->Finish();
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList{QStringLiteral("L'inscription est effective.")});
    }
    return FirstValue(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = 'Dupont'")).toInt();
}

void NouvelleEcole::SauveDenomination(QString &libelle)
{
    AfficheOngletModule(*main, ModuleIndex(QStringLiteral("Etablissement")));
    auto *classes = qobject_cast<TFrmCodeClasse *>(
        DeclencheCommande(*main, QStringLiteral("btnClasse"), QStringLiteral("Gestion des Classes")));
    ASSERT_NE(classes, nullptr);
    classes->PageControl1->setCurrentWidget(classes->tsDenomination);
    QTreeWidgetItem *noeud = nullptr;
    for (QTreeWidgetItemIterator it(classes->TreeNT1); *it && !noeud; ++it)
        if (IsNodeClasse(*it) && NodeClasse(*it)->ClasseCode == QStringLiteral("1C") &&
            NodeClasse(*it)->SousClasse == QStringLiteral("A"))
            noeud = *it;
    ASSERT_NE(noeud, nullptr);
    classes->TreeNT1->setCurrentItem(noeud);
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Envoie(MSG_MODIFIER);
    EXPECT_TRUE(classes->EditionDenomination());
    libelle = classes->edDenomination->text();
    classes->ApplyDetail(libelle);
    Envoie(MSG_ENREGISTRER);
    EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
    EXPECT_FALSE(classes->EditionDenomination());
}

void NouvelleEcole::Parcours()
{
    // The first start gives the current school year and no name yet.
    EXPECT_EQ(GlobalParams.ANNEE, annee);
    CreeAdministrateur();
    OuvrePrincipale();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("QUIO"));
    EXPECT_EQ(main->Ecole()->AnneeScolaire, annee);

    RemplitParametres();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(GlobalParams.ANNEE, anneeChoisie);
    EXPECT_EQ(GlobalParams.SRCINFELEV, QStringLiteral("QUIO"));
    EXPECT_EQ(GlobalParams.NOM_OFFIC, kIdentite[0].second);
    EXPECT_EQ(GlobalParams.NOM_ECOLE, kIdentite[1].second);
    EXPECT_EQ(GlobalParams.CP_ECOLE, kIdentite[3].second);
    EXPECT_EQ(GlobalParams.LOCA_ECOLE, kIdentite[4].second);
    EXPECT_EQ(GlobalParams.FASE, kIdentite[5].second);
    EXPECT_EQ(GlobalParams.DIR_NOM, kIdentite[6].second);
    EXPECT_EQ(GlobalParams.DIR_PRENOM, kIdentite[7].second);
    EXPECT_TRUE(GlobalParams.ADRS_ECOLE.startsWith(kIdentite[2].second)) << GlobalParams.ADRS_ECOLE.toStdString();
    for (const auto &[code, valeur] : kIdentite)
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(code)).toString(),
                  valeur)
            << code.toStdString();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString(),
              QString::number(anneeChoisie));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION")).toInt(), sites.size());
    for (const SiteSaisi &site : sites)
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION WHERE CODE_IMPLANTATION = '%1' "
                                            "AND LIBELLE_COURT = '%2' AND LOCALITE = '%3' AND CODE_POSTAL = '%4'")
                                 .arg(site.code, site.court, site.localite, site.cp))
                      .toInt(),
                  1)
            << site.code.toStdString();

    // The window already open names the school and offers its sites.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("QUIO - ") + kIdentite[1].second);
    EXPECT_EQ(main->Ecole()->AnneeScolaire, anneeChoisie);
    QStringList sitesPrincipale;
    for (int i = 0; i < main->cmbImplantation->count(); ++i)
        sitesPrincipale << main->cmbImplantation->itemText(i);
    QStringList filtre{QStringLiteral("Toutes les implantations")};
    for (const SiteSaisi &s : sites)
        filtre << s.court;
    EXPECT_EQ(sitesPrincipale, filtre);

    CreePremiereClasse();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '1C'")).toInt(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '1C' AND GRILLE_CODE = '1C'"))
                  .toInt(),
              1);

    const int eleveId = InscritPremierEleve();
    ASSERT_GT(eleveId, 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ETUDES WHERE ELEVE_ID = %1").arg(eleveId)).toInt(),
              anneeChoisie);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT CODE_IMPLANTATION FROM ETUDES WHERE ELEVE_ID = %1").arg(eleveId))
                  .toString(),
              SiteDeLEleve());

    // The window of the enrolment shows her at once, under her own site in
    // its filter and under no other.
    AfficheOngletModule(*main, kModuleSignaletique);
    EXPECT_NE(SelectionneEleveArbre(main->tvArbreItm, eleveId, true), nullptr);
    for (int i = 1; i < main->cmbImplantation->count(); ++i) {
        main->cmbImplantation->setCurrentIndex(i);
        const bool sienne = main->cmbImplantation->currentText() == sites.last().court;
        EXPECT_EQ(Affiche(SelectionneEleveArbre(main->tvArbreItm, eleveId, true)), sienne)
            << main->cmbImplantation->currentText().toStdString();
    }
    main->cmbImplantation->setCurrentIndex(0);

    QString libelle;
    SauveDenomination(libelle);
    EXPECT_FALSE(libelle.isEmpty());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM SOUSCLASSE WHERE CLASSE_CODE = '1C' AND SOUS_CLASSE = 'A' "
                                        "AND ANNEE_SCOLAIRE = %1")
                             .arg(anneeChoisie))
                  .toString(),
              libelle);

    // The next session's tree shows her under her class, in this year.
    OuvrePrincipale();
    AfficheOngletModule(*main, kModuleSignaletique);
    EXPECT_EQ(main->Ecole()->AnneeScolaire, anneeChoisie);
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
    ASSERT_NE(noeud, nullptr);
    ASSERT_TRUE(IsNodeEleve(noeud));
    QTreeWidgetItem *parent = noeud->parent();
    while (parent && !IsNodeClasse(parent))
        parent = parent->parent();
    ASSERT_NE(parent, nullptr);
    TClasse *classe = NodeClasse(parent);
    ASSERT_NE(classe, nullptr);
    EXPECT_EQ(classe->ClasseCode, QStringLiteral("1C"));
    EXPECT_EQ(classe->SousClasse, QStringLiteral("A"));
    EXPECT_EQ(classe->CodeImplantation, SiteDeLEleve());
}

TEST_F(NouvelleEcole, SeMetEnPlaceParSesFenetresEtVoitSonPremierEleve)
{
    Parcours();
}

// A school made in July works from the year that ends: it picks the coming
// one, and its first pupil is enrolled in it.
TEST_F(NouvelleEcole, CreeeEnJuilletChoisitLAnneeQuiVient)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(annee + 1, 7, 20, 10, 0, 0, 0));
    anneeChoisie = annee + 1;
    Parcours();
}

// A school on one site declares none: its pupils go to the wizard's "A".
TEST_F(NouvelleEcole, SansImplantationDeclareeVoitAussiSonPremierEleve)
{
    sites.clear();
    Parcours();
}

} // namespace nouvelleecoletest
