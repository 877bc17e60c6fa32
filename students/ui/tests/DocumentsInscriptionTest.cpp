// The enrolment bundle: each document's data tree and variables, the one
// preview that chains them, the missing documents named once, and the card
// printed only after the printer choice.

#include "students/ui/DocumentsInscription.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/CardsSchema.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/ReportTreeItems.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "platform/ui/WizardPages.h"
#include "students/EtatPreInscription.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/Frm_ChoixImprimanteCarte.h"
#include "students/ui/PreInscription_Pages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTreeWidget>
#include <memory>
#include <optional>

namespace {

void ExecDocsInscription(const QString &sql, const QVariantList &valeurs = {})
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (int i = 0; i < valeurs.size(); ++i)
        q.ParamByName(QStringLiteral("p%1").arg(i)).SetAsString(valeurs[i].toString());
    q.ExecSQL();
}

// The fields of a node, by name; absent names are not in the map.
QMap<QString, QString> ChampsDocsInscription(const QTreeWidgetItem *item)
{
    QMap<QString, QString> m;
    for (const QString &f : ReportItemFields(item)) {
        const int egal = f.indexOf(QLatin1Char('='));
        m.insert(f.left(egal), f.mid(egal + 1));
    }
    return m;
}

QMap<QString, QString> VariablesDocsInscription(const QStringList &lignes)
{
    QMap<QString, QString> m;
    for (const QString &l : lignes) {
        const int egal = l.indexOf(QLatin1Char('='));
        m.insert(l.left(egal), l.mid(egal + 1));
    }
    return m;
}

TEST(DocumentsInscriptionRegles, CharacterBoxesOneEachBlankPastTheEnd)
{
    struct Cas
    {
        const char *nom;
        QString texte;
        int boites;
        QString attendu; // the boxes joined
    } cas[] = {
        {"shorter: last boxes blank", QStringLiteral("BE12"), 6, QStringLiteral("BE12  ")},
        {"longer: cut to the boxes", QStringLiteral("BE68539007547034XX"), 16,
         QStringLiteral("BE68539007547034")},
        {"empty: all blank", QString(), 3, QStringLiteral("   ")},
        {"exact", QStringLiteral("GEBABEBB"), 8, QStringLiteral("GEBABEBB")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const QStringList v = VariablesCaracteres(QStringLiteral("CB"), c.texte, c.boites);
        ASSERT_EQ(v.size(), c.boites);
        QString joint;
        for (int n = 1; n <= c.boites; ++n) {
            ASSERT_TRUE(v[n - 1].startsWith(QStringLiteral("CB%1=").arg(n)));
            const QString valeur = v[n - 1].mid(QStringLiteral("CB%1=").arg(n).size());
            ASSERT_EQ(valeur.size(), 1) << "one character a box";
            joint += valeur;
        }
        EXPECT_EQ(joint, c.attendu);
    }
}

TEST(DocumentsInscriptionRegles, ImageRightsMailAndStudyYear)
{
    EXPECT_EQ(ValeurDroitImage(1), QStringLiteral("1"));
    EXPECT_EQ(ValeurDroitImage(2), QStringLiteral("0"));
    EXPECT_EQ(ValeurDroitImage(0), QString());

    struct Cas
    {
        bool siel;
        QString adresse, info, attendu;
    } cas[] = {
        {true, QStringLiteral("famille@ex.be"), QStringLiteral("info@ex.be"),
         QStringLiteral("famille@ex.be")},
        {true, QStringLiteral("   "), QStringLiteral("info@ex.be"), QStringLiteral("info@ex.be")},
        {false, QStringLiteral("famille@ex.be"), QStringLiteral("info@ex.be"), QStringLiteral("info@ex.be")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(MailResponsable1(c.siel, c.adresse, c.info), c.attendu) << c.adresse.toStdString();

    EXPECT_EQ(AnneeEtudeDocument(1, QStringLiteral("générale")), QStringLiteral("1ère année générale"));
    EXPECT_EQ(AnneeEtudeDocument(7, QStringLiteral("professionnelle")),
              QStringLiteral("7e année professionnelle"));
}

class DocumentsInscription : public ::testing::Test
{
protected:
    DocumentsInscription()
    {
        // The documents' tables are made here, not registered: a registered
        // schema would stay for the other tests of this program.
        RegisterDemoSchema();
        RegisterCardsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({30, 0, 2024});
        ExecDocsInscription(
            QStringLiteral("CREATE TABLE DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                           "LIBELLE VARCHAR(250), TYPE_DOC INTEGER, CONTENU TEXT, FLG_EN_TETE INTEGER, "
                           "FLG_ADRESSE INTEGER, TYPE_ENVOI INTEGER, FLG_VIREMENT INTEGER)"));
        ExecDocsInscription(QStringLiteral("CREATE TABLE DOCUMENTS (CODE_DOC VARCHAR(10) PRIMARY KEY, "
                                           "DESCRIPTION VARCHAR(100), CONTENU TEXT, FLG_ADRESSE INTEGER)"));
        ExecDocsInscription(
            QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                           "VALUES ('APP_REPAS', 'Approvisionnement', :p0, 1), "
                           "('APP_REPAS2', 'Approvisionnement', :p1, 1)"),
            {QStringLiteral("{\\rtf1 Approvisionnement}"), QStringLiteral("{\\rtf1 Fondamental}")});
        GlobalParams.ANNEE = 2024;
        sauve = GlobalParams;
        id = school.studentIds.value(0);
    }
    ~DocumentsInscription() override
    {
        SetReportPreviewHandler(nullptr);
        GlobalParams = sauve;
    }

    // The year read after the test's writes (a pupil's rows are read once).
    TEleve &Charge()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TEleve *e = ecole->GetEleveById(id);
        EXPECT_NE(e, nullptr);
        return *e;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams sauve;
    std::unique_ptr<TEcole> ecole;
    int id = 0;
    QTreeWidget arbre;
};

TEST_F(DocumentsInscription, OfficialValuesImageRightsCountriesAndBlankBoxes)
{
    ExecDocsInscription(
        QStringLiteral("UPDATE ADRESSE SET CODE_PAYS = 'NL', RESPONSABLE2_CODE_PAYS = 'BE', "
                       "RESPONSABLE2_TELEPHONE1 = '', RESPONSABLE2_TELEPHONE2 = '0470 11 22 33' "
                       "WHERE ELEVE_ID = %1")
            .arg(id));
    ExecDocsInscription(
        QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = NULL WHERE ELEVE_ID = %1").arg(id));
    ExecDocsInscription(QStringLiteral("DELETE FROM DROIT_IMAGE_ELEVE WHERE ELEVE_ID = %1").arg(id));
    // Individual photo yes, group photo no, the others unanswered.
    ExecDocsInscription(
        QStringLiteral("INSERT INTO DROIT_IMAGE_ELEVE (ELEVE_ID, FLG_PRISE_PHOTO_INDIVIDUELLE, "
                       "FLG_PRISE_PHOTO_GROUPE, FLG_PUBLICATION_PHOTO_INTERNET, "
                       "FLG_PUBLICATION_PHOTO_PAPIER, FLG_USAGE_PO, FLG_PRISE_PHOTO_PRESSE) "
                       "VALUES (%1, 1, 2, 0, 0, 0, 0)")
            .arg(id));
    GlobalParams.SITE_WEB = QStringLiteral("https://ecole.example");
    TEleve &eleve = Charge();
    ASSERT_NE(eleve.Classe, nullptr);

    const TValeursEcole valeurs = LitValeursEcole();
    const TDocumentInscription d =
        ConstruitDocumentOfficiel(&arbre, kDroitImage, eleve, valeurs, TDateTime::EncodeDate(2024, 9, 2));
    EXPECT_EQ(d.Modele, QStringLiteral("DroitImage"));
    EXPECT_EQ(d.Titre, QStringLiteral("Fiche signalétique"));
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    EXPECT_EQ(arbre.topLevelItem(0)->text(0), eleve.Classe->GetLibelle());
    const auto c = ChampsDocsInscription(arbre.topLevelItem(0));

    struct Attendu
    {
        const char *nom;
        std::optional<QString> valeur; // nullopt: not set at all
    } attendus[] = {
        {"PhotoIndividuel", QStringLiteral("1")},
        {"PhotoGroupe", QStringLiteral("0")},
        {"Internet", QString()},
        {"Presse", QString()},
        {"PAYS", QStringLiteral("NL")},
        {"RESP1PAYS", QStringLiteral("NL")},
        {"RESP2PAYS", QStringLiteral("BELGIQUE")},
        {"RESP2TEL", std::nullopt},
        {"RESP2TEL2", QStringLiteral("0470 11 22 33")},
        {"ANCIENETABELEVE", std::nullopt},
        {"NOMELEVE", eleve.NOM.toUpper()},
        {"CLASSEELEVE", eleve.Classe->ClasseCode},
        {"SiteInternet", QStringLiteral("https://ecole.example")},
        {"IDELEVE", QString()},
        {"PARAPH8", QString()},
        {"NOUVETABFASE", QString()},
    };
    for (const Attendu &a : attendus) {
        SCOPED_TRACE(a.nom);
        const QString nom = QString::fromLatin1(a.nom);
        ASSERT_EQ(c.contains(nom), a.valeur.has_value());
        if (a.valeur)
            EXPECT_EQ(c.value(nom), *a.valeur);
    }
    EXPECT_EQ(c.value(QStringLiteral("CEFA")), eleve.Classe->ClasseCode.startsWith(QLatin1Char('R'))
                                                   ? QStringLiteral("O")
                                                   : QStringLiteral("N"));
    const auto v = VariablesDocsInscription(d.Variables);
    EXPECT_EQ(v.value(QStringLiteral("DateJour")), QStringLiteral("2 septembre 2024"));
    EXPECT_TRUE(v.contains(QStringLiteral("MailEcole")));
    EXPECT_TRUE(v.contains(QStringLiteral("AdressePMS")));
}

TEST_F(DocumentsInscription, PreviousSchoolAndMailRuleOnTheSheet)
{
    ExecDocsInscription(
        QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM) VALUES (71, 'Athénée du Parc')"));
    ExecDocsInscription(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = 71, MAIL = 'info@ex.be' "
                                       "WHERE ELEVE_ID = %1")
                            .arg(id));
    ExecDocsInscription(QStringLiteral("UPDATE ADRESSE SET MAIL = '' WHERE ELEVE_ID = %1").arg(id));
    ExecDocsInscription(QStringLiteral("DELETE FROM DROIT_IMAGE_ELEVE WHERE ELEVE_ID = %1").arg(id));
    GlobalParams.SIEL_MAIL = true;
    TEleve &eleve = Charge();
    ConstruitDocumentOfficiel(&arbre, kFicheSignaletiquePage1, eleve, LitValeursEcole(), Clock::Today());
    const auto c = ChampsDocsInscription(arbre.topLevelItem(0));
    EXPECT_EQ(c.value(QStringLiteral("ANCIENETABELEVE")), QStringLiteral("Athénée du Parc"));
    // The administration's mail is blank: the pupil's own row gives it.
    EXPECT_EQ(c.value(QStringLiteral("RESP1MAIL")), QStringLiteral("info@ex.be"));
    // No image-rights row: every right unanswered, yet present.
    ASSERT_TRUE(c.contains(QStringLiteral("PhotoIndividuel")));
    EXPECT_EQ(c.value(QStringLiteral("PhotoIndividuel")), QString());
}

TEST_F(DocumentsInscription, SupplyLetterBoxesReferenceAndMissingTexts)
{
    GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034XYZ");
    GlobalParams.REPA_BIC = QStringLiteral("GKCC");
    GlobalParams.REPA_ECOLE = QStringLiteral("Institut");
    GlobalParams.REPA_ADRES = QStringLiteral("Rue Haute 1");
    GlobalParams.REPA_CP = QStringLiteral("1000");
    GlobalParams.REPA_LOCAL = QStringLiteral("Bruxelles");
    GlobalParams.REPA_LIMIT = 10;
    GlobalParams.PRJ_DOCUSE = true;
    SoldeRepasDocumentsInscription() = [](TEleve &) { return Currency::FromDouble(-12.5); };
    // Neither user document 100 nor 101 exists.
    TEleve &eleve = Charge();
    const bool fondamental = eleve.Classe->IsFondamental();
    const QString code = fondamental ? QStringLiteral("APP_REPAS2") : QStringLiteral("APP_REPAS");

    struct Cas
    {
        const char *nom;
        bool rangee;
        int manquants;
    } cas[] = {{"text row there", true, 1}, {"text row missing", false, 2}};
    for (const Cas &cs : cas) {
        SCOPED_TRACE(cs.nom);
        if (!cs.rangee)
            ExecDocsInscription(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = :p0"), {code});
        arbre.clear();
        QStringList manquants;
        TDocUsers docs;
        const TDocumentInscription d = ConstruitApprovisionnementRepas(
            &arbre, eleve, *ecole, docs, LitValeursEcole(), TDateTime::EncodeDate(2024, 9, 2), manquants);
        EXPECT_EQ(d.Modele, QStringLiteral("DocRepasApprovisionement"));
        ASSERT_EQ(manquants.size(), cs.manquants);
        EXPECT_TRUE(manquants[0].contains(fondamental ? QStringLiteral("101") : QStringLiteral("100")));
        if (!cs.rangee)
            EXPECT_TRUE(manquants[1].contains(code));
        // The user document's place and the text's are kept, empty when missing.
        ASSERT_EQ(d.Rtf.size(), 2);
        EXPECT_TRUE(d.Rtf[0].isEmpty());
        EXPECT_EQ(d.Rtf[1].isEmpty(), !cs.rangee);

        const auto v = VariablesDocsInscription(d.Variables);
        EXPECT_EQ(v.value(QStringLiteral("CB16")), QStringLiteral("4"));
        EXPECT_FALSE(v.contains(QStringLiteral("CB17")));
        EXPECT_EQ(v.value(QStringLiteral("BIC4")), QStringLiteral("C"));
        EXPECT_EQ(v.value(QStringLiteral("BIC5")), QStringLiteral(" "));
        EXPECT_EQ(v.value(QStringLiteral("2ADRESSE5")), QStringLiteral(" "));
        EXPECT_EQ(v.value(QStringLiteral("2ADRESSE6")), QStringLiteral("B"));
        EXPECT_EQ(v.value(QStringLiteral("DATE6")), QStringLiteral(" "));
        EXPECT_EQ(v.value(QStringLiteral("DateJour")), FormatDateShort(TDateTime::EncodeDate(2024, 9, 2)));

        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        const auto c = ChampsDocsInscription(arbre.topLevelItem(0));
        const QString communication = GetCommunicationStructuree(99, id);
        ASSERT_FALSE(communication.isEmpty());
        EXPECT_EQ(c.value(QStringLiteral("CommunicationStructuree")), communication);
        for (int n = 1; n <= communication.size(); ++n)
            EXPECT_EQ(c.value(QStringLiteral("myCOMMUNICATION%1").arg(n)), QString(communication.at(n - 1)));
        EXPECT_FALSE(c.contains(QStringLiteral("myCOMMUNICATION%1").arg(communication.size() + 1)));
        EXPECT_EQ(c.value(QStringLiteral("COORDONNEE")),
                  cs.rangee ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(c.value(QStringLiteral("DecouvertAutorise")), QStringLiteral("10 €"));
        // The installed balance, not the year's cached one (0).
        EXPECT_TRUE(c.value(QStringLiteral("SoldeRepas")).startsWith(QStringLiteral("-12,50")));
        EXPECT_EQ(c.value(QStringLiteral("Nom")), eleve.NOM.toUpper());
    }
    SoldeRepasDocumentsInscription() = nullptr;
}

TEST_F(DocumentsInscription, OnePreviewChainsTheDocumentsAndNamesTheMissingOnce)
{
    ExecDocsInscription(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, "
                                       "FLG_EN_TETE, FLG_ADRESSE, TYPE_ENVOI, FLG_VIREMENT) "
                                       "VALUES (2002, 'Règlement', 0, 1, 0, 0, 0)"));
    GlobalParams.FASE = QStringLiteral("1234");
    GlobalParams.PRJ_DOCUSE = false;
    TEleve &eleve = Charge();
    QStringList titre;
    QList<QStringList> noms;
    QList<int> pages;
    SetReportPreviewHandler([&](TReportDocument &doc) {
        titre << doc.Title();
        QStringList n;
        if (auto *composite = dynamic_cast<TCompositeReport *>(&doc))
            for (TReport *r : composite->Reports())
                n << r->Template().name;
        noms << n;
        pages << int(doc.Pages().size());
        return true;
    });

    struct Cas
    {
        const char *nom;
        TChoixDocumentsPreInscription choix;
        QStringList modeles;
        int avertissements;
    } cas[] = {
        {"nothing ticked: an empty preview", {}, {}, 0},
        {"everything, one user document unknown",
         {{2002, 999999}, true, true, true, true},
         {"DocEntete", "DocRepasApprovisionement", "FicheSignaletiquePage1", "FicheSignaletiquePage2",
          "ChoixLangue", "DroitImageDoc1", "DroitImage", "DroitImageDoc2A", "DroitImageDoc2B",
          "DroitImageDoc2C", "DroitImageDoc2D"},
         1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        titre.clear();
        noms.clear();
        pages.clear();
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_TRUE(ImprimeDocumentsInscription(eleve, *ecole, c.choix));
        ASSERT_EQ(titre, QStringList{kTitreDocumentsInscription});
        EXPECT_EQ(noms.value(0), c.modeles);
        if (c.modeles.isEmpty())
            EXPECT_EQ(pages.value(0), 0);
        else
            EXPECT_GE(pages.value(0), c.modeles.size());
        ASSERT_EQ(boxes.Shown().size(), c.avertissements);
        if (c.avertissements)
            EXPECT_EQ(boxes.Shown()[0].text,
                      MessageDocumentsManquants({QStringLiteral("le document utilisateur n° 999999")}));
    }

    // The one-page sheet replaces both pages for that school.
    GlobalParams.FASE = kFaseFicheUnePage;
    TChoixDocumentsPreInscription fiche;
    fiche.FicheSignaletique = true;
    noms.clear();
    EXPECT_TRUE(ImprimeDocumentsInscription(eleve, *ecole, fiche));
    EXPECT_EQ(noms.value(0), QStringList{QStringLiteral("FicheSignaletiqueIRF")});
}

TEST_F(DocumentsInscription, CardPrintedOnlyAfterThePrinterChoiceSaysOk)
{
    const auto source = SourceImprimantes();
    SourceImprimantes() = [] {
        return TListeImprimantes{{QStringLiteral("Bureau"), QStringLiteral("Evolis Primacy")},
                                 QStringLiteral("Bureau")};
    };
    TEleve &eleve = Charge();
    for (int reponse : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        SCOPED_TRACE(reponse);
        QStringList montres;
        int pagesCarte = -1;
        ScopedModalHandler modal([&](QDialog &d) {
            montres << QString::fromLatin1(d.metaObject()->className());
            if (auto *apercu = qobject_cast<TFrmApercu *>(&d)) {
                pagesCarte = apercu->PagePrinter().PageCount();
                return int(QDialog::Rejected);
            }
            return reponse;
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(ImprimeCarteInscription(nullptr, eleve, *ecole), reponse == QDialog::Accepted);
        if (reponse == QDialog::Accepted) {
            EXPECT_EQ(montres, (QStringList{QStringLiteral("TFrmChoixImprimanteCarte"),
                                            QStringLiteral("TFrmApercu")}));
            EXPECT_EQ(pagesCarte, 1);
        } else {
            EXPECT_EQ(montres, QStringList{QStringLiteral("TFrmChoixImprimanteCarte")});
        }
    }
    SourceImprimantes() = source;
}

// The printing operation's Finish prints, through the installed hook, what
// the official documents page ticks, in one preview.
TEST_F(DocumentsInscription, PrintingRouteFinishPrintsTheTickedDocuments)
{
    GlobalParams.FASE = QStringLiteral("1234");
    InstallDocumentsInscription();
    QList<QStringList> noms;
    SetReportPreviewHandler([&](TReportDocument &doc) {
        QStringList n;
        if (auto *composite = dynamic_cast<TCompositeReport *>(&doc))
            for (TReport *r : composite->Reports())
                n << r->Template().name;
        noms << n;
        return true;
    });
    TFrmAssistantPreInscription wizard;
    wizard.Initialise(id, 2024);
    wizard.FormShow();
    wizard.rbImprimerClick();
    ScriptedMessageResponder boxes;
    while (wizard.wmWizard1->CurrentName() != QLatin1String("wmDocumentsOfficiels"))
        ASSERT_TRUE(wizard.wmWizard1->Next());
    auto *officiels = dynamic_cast<TPagePreInscriptionDocumentsOfficiels *>(
        wizard.Page(QStringLiteral("wmDocumentsOfficiels")));
    ASSERT_NE(officiels, nullptr);
    officiels->cbDocumentChoixLangue->setChecked(true);
    wizard.wmWizard1->btnTerminer->click();
    TFrmAssistantPreInscription::SetImpression(nullptr);
    ASSERT_EQ(noms.size(), 1);
    EXPECT_EQ(noms[0], QStringList{QStringLiteral("ChoixLangue")});
}

// The card page shows the stored pupil's card, one at a time; a pupil not
// yet stored keeps the page's text.
TEST_F(DocumentsInscription, CardPageDrawsTheStoredPupilsCardOnce)
{
    TEleve &eleve = Charge();
    InstallDocumentsInscription();
    TEtatPreInscription etat;
    TPagePreInscriptionCarte page(etat);
    TDonneesInscription donnees;
    ScriptedMessageResponder boxes;
    page.MontreApercu(donnees);
    EXPECT_TRUE(page.lblApercu->isVisibleTo(&page));
    EXPECT_EQ(page.panApercuCarte->findChildren<QFrame *>(QStringLiteral("panCarte")).size(), 0);

    etat.Eleve = &eleve;
    for (int fois = 0; fois < 2; ++fois) {
        page.MontreApercu(donnees);
        EXPECT_FALSE(page.lblApercu->isVisibleTo(&page));
        const QList<QFrame *> cartes =
            page.panApercuCarte->findChildren<QFrame *>(QStringLiteral("panCarte"));
        ASSERT_EQ(cartes.size(), 1);
        bool nomVu = false;
        for (const QLabel *l : cartes[0]->findChildren<QLabel *>())
            nomVu = nomVu || l->text().contains(eleve.PRENOM);
        EXPECT_TRUE(nomVu);
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
    TPagePreInscriptionCarte::SetApercuCarte(nullptr);
    TFrmAssistantPreInscription::SetImpression(nullptr);
}

} // namespace
