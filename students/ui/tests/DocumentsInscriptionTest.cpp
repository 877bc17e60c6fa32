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
#include "documents/DocumentLayout.h"
#include "documents/ModelesDocumentsQuio.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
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

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTreeWidget>
#include <memory>
#include <optional>

namespace {

// Runs one statement on the test database. Values go to the parameters named p0, p1 and so on in
// list order, so a statement that passes values has to number its parameters from zero without
// gaps.
void ExecDocsInscription(const QString &sql, const QVariantList &valeurs = {})
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    // Everything is bound as text through QVariant::toString. With two values, the first fills :p0
    // and the second :p1; with the default empty list the loop does nothing and the statement runs
    // as written.
    for (int i = 0; i < valeurs.size(); ++i)
        q.ParamByName(QStringLiteral("p%1").arg(i)).SetAsString(valeurs[i].toString());
    q.ExecSQL();
}

// The fields of a node, by name; absent names are not in the map.
QMap<QString, QString> ChampsDocsInscription(const QTreeWidgetItem *item)
{
    QMap<QString, QString> m;
    for (const QString &f : ReportItemFields(item)) {
        // The split is at the first equals sign, so a value that holds one itself stays whole:
        // "A=b=c" gives A and "b=c". A line without any would be stored under its full text with
        // that same text as value, since left(-1) and mid(0) both return the whole string.
        const int egal = f.indexOf(QLatin1Char('='));
        m.insert(f.left(egal), f.mid(egal + 1));
    }
    return m;
}

// Same split as for the node's fields, applied to a document's variable lines. A name given twice
// keeps its last value, because insert replaces the earlier one.
QMap<QString, QString> VariablesDocsInscription(const QStringList &lignes)
{
    QMap<QString, QString> m;
    for (const QString &l : lignes) {
        const int egal = l.indexOf(QLatin1Char('='));
        m.insert(l.left(egal), l.mid(egal + 1));
    }
    return m;
}

// Checks the one-character-a-box splitting on its own, without a database, before the supply
// letter and the transfer form rely on it further down.
TEST(DocumentsInscriptionRegles, CharacterBoxesOneEachBlankPastTheEnd)
{
    struct Cas
    {
        const char *nom;
        QString texte;
        int boites;
        // Boxes are joined back into one string to compare. "BE12" in 6 boxes has to give "BE12"
        // and two spaces; the 18 characters of the longer account lose their final XX in 16 boxes.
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
        // Has to stop the case when it fails, because the loop below indexes v up to the number of
        // boxes.
        ASSERT_EQ(v.size(), c.boites);
        QString joint;
        for (int n = 1; n <= c.boites; ++n) {
            // Box numbers start at 1 while the list starts at 0, so entry 0 is "CB1=B" for the
            // first case.
            ASSERT_TRUE(v[n - 1].startsWith(QStringLiteral("CB%1=").arg(n)));
            // The prefix length is measured and not fixed: "CB9=" takes four characters and
            // "CB10=" five.
            const QString valeur = v[n - 1].mid(QStringLiteral("CB%1=").arg(n).size());
            // A blank box must hold a real space. Checking the length box by box also catches an
            // empty box next to one with two characters, which the joined text alone would let
            // through.
            ASSERT_EQ(valeur.size(), 1) << "one character a box";
            joint += valeur;
        }
        EXPECT_EQ(joint, c.attendu);
    }
}

TEST(DocumentsInscriptionRegles, ImageRightsMailAndStudyYear)
{
    // Stored answers are 1 for yes and 2 for no, and the documents receive "1" and "0". A stored 0
    // means no answer and gives an empty value, so it cannot be taken for a no.
    EXPECT_EQ(ValeurDroitImage(1), QStringLiteral("1"));
    EXPECT_EQ(ValeurDroitImage(2), QStringLiteral("0"));
    EXPECT_EQ(ValeurDroitImage(0), QString());

    struct Cas
    {
        // With the flag set, the address mail comes first and the other one replaces it when it is
        // blank, three spaces counting as blank. With the flag off, the address mail is ignored
        // even though it is filled in.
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

    // French ordinals: the first year takes "ère", and the seventh stands for the plain "e"
    // ending.
    EXPECT_EQ(AnneeEtudeDocument(1, QStringLiteral("générale")), QStringLiteral("1ère année générale"));
    EXPECT_EQ(AnneeEtudeDocument(7, QStringLiteral("professionnelle")),
              QStringLiteral("7e année professionnelle"));
}

// Shared ground for the tests that need data: a database with one demo school, the documents'
// tables, and a tree on which the builders hang their node. Tests change rows and global
// parameters first and call Charge afterwards, because the pupil is read from what is stored at
// that moment. The destructor puts the global parameters back.
class DocumentsInscription : public ::testing::Test
{
protected:
    DocumentsInscription()
    {
        // The documents' tables are made here, not registered: a registered
        // schema would stay for the other tests of this program.
        RegisterDemoSchema();
        RegisterCardsSchema();
        // The data module has to exist before the school is built and before any
        // ExecDocsInscription call, which reaches the database through DataModule1.
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({30, 0, 2024});
        ExecDocsInscription(
            QStringLiteral("CREATE TABLE DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                           "LIBELLE VARCHAR(250), TYPE_DOC INTEGER, CONTENU TEXT, FLG_EN_TETE INTEGER, "
                           "FLG_ADRESSE INTEGER, TYPE_ENVOI INTEGER, FLG_VIREMENT INTEGER)"));
        ExecDocsInscription(QStringLiteral("CREATE TABLE DOCUMENTS (CODE_DOC VARCHAR(10) PRIMARY KEY, "
                                           "DESCRIPTION VARCHAR(100), CONTENU TEXT, FLG_ADRESSE INTEGER)"));
        // Two supply texts, one for each kind of school section; the supply letter test deletes
        // the one its pupil uses. Both carry FLG_ADRESSE 1.
        ExecDocsInscription(
            QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                           "VALUES ('APP_REPAS', 'Approvisionnement', :p0, 1), "
                           "('APP_REPAS2', 'Approvisionnement', :p1, 1)"),
            {QStringLiteral("{\\rtf1 Approvisionnement}"), QStringLiteral("{\\rtf1 Fondamental}")});
        GlobalParams.ANNEE = 2024;
        // Copied here, before a derived fixture's constructor or a test body writes its own
        // settings, so that those writes are undone at the end.
        sauve = GlobalParams;
        // value(0) yields 0 on an empty list instead of reading out of bounds.
        id = school.studentIds.value(0);
    }
    ~DocumentsInscription() override
    {
        // Handlers installed by the tests capture local variables of the test body by reference.
        // Those are gone once the body returns, so the handler has to be dropped before another
        // test can trigger a preview.
        SetReportPreviewHandler(nullptr);
        GlobalParams = sauve;
    }

    // The year read after the test's writes (a pupil's rows are read once).
    TEleve &Charge()
    {
        // Replaces the year loaded by an earlier call, and with it the pupils it holds: a
        // reference returned before must not be used after a second call.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TEleve *e = ecole->GetEleveById(id);
        // EXPECT and not ASSERT, since the fatal macros need a function returning void and this
        // one returns a reference.
        EXPECT_NE(e, nullptr);
        return *e;
    }

    // Declared first so that it is destroyed last: the year and the tree go away while the
    // database is still there.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams sauve;
    std::unique_ptr<TEcole> ecole;
    int id = 0;
    // Builders add one top-level node here for each document. The checks read node 0, so a test
    // that builds several documents clears the tree in between.
    QTreeWidget arbre;
};

// Follows one pupil's stored rows into the fields of the image-rights document, and tells apart a
// field left blank from a field that is not set.
TEST_F(DocumentsInscription, OfficialValuesImageRightsCountriesAndBlankBoxes)
{
    // The address row carries two countries and a second responsable with just the second phone
    // number. CODE_PAYS serves both the pupil and the first responsable, which is why NL is
    // expected twice below.
    ExecDocsInscription(
        QStringLiteral("UPDATE ADRESSE SET CODE_PAYS = 'NL', RESPONSABLE2_CODE_PAYS = 'BE', "
                       "RESPONSABLE2_TELEPHONE1 = '', RESPONSABLE2_TELEPHONE2 = '0470 11 22 33' "
                       "WHERE ELEVE_ID = %1")
            .arg(id));
    ExecDocsInscription(
        QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = NULL WHERE ELEVE_ID = %1").arg(id));
    // Any row from the demo school is removed first, so that the answers inserted next are the
    // pupil's one set.
    ExecDocsInscription(QStringLiteral("DELETE FROM DROIT_IMAGE_ELEVE WHERE ELEVE_ID = %1").arg(id));
    // Individual photo yes, group photo no, the others unanswered.
    ExecDocsInscription(
        QStringLiteral("INSERT INTO DROIT_IMAGE_ELEVE (ELEVE_ID, FLG_PRISE_PHOTO_INDIVIDUELLE, "
                       "FLG_PRISE_PHOTO_GROUPE, FLG_PUBLICATION_PHOTO_INTERNET, "
                       "FLG_PUBLICATION_PHOTO_PAPIER, FLG_USAGE_PO, FLG_PRISE_PHOTO_PRESSE) "
                       "VALUES (%1, 1, 2, 0, 0, 0, 0)")
            .arg(id));
    // Set before LitValeursEcole gathers the school's values, and expected back on the node as
    // SiteInternet.
    GlobalParams.SITE_WEB = QStringLiteral("https://ecole.example");
    TEleve &eleve = Charge();
    ASSERT_NE(eleve.Classe, nullptr);

    const TValeursEcole valeurs = LitValeursEcole();
    const TDocumentInscription d =
        ConstruitDocumentOfficiel(&arbre, kDroitImage, eleve, valeurs, TDateTime::EncodeDate(2024, 9, 2));
    EXPECT_EQ(d.Modele, QStringLiteral("DroitImage"));
    // The title is that of the identity sheet although the template is the image-rights one:
    // Modele, not Titre, tells which document was built.
    EXPECT_EQ(d.Titre, QStringLiteral("Fiche signalétique"));
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    // The node's own text is the class label, while the CLASSEELEVE field checked below is the
    // class code.
    EXPECT_EQ(arbre.topLevelItem(0)->text(0), eleve.Classe->GetLibelle());
    const auto c = ChampsDocsInscription(arbre.topLevelItem(0));

    struct Attendu
    {
        const char *nom;
        // An optional holding an empty string means the field is there and blank, as for an
        // unanswered right. The second responsable's blank first phone and the unknown previous
        // school are expected to be absent altogether.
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
        // Presence is compared before the value, because QMap::value returns an empty string for
        // an unknown name and an absent field would pass for a blank one.
        ASSERT_EQ(c.contains(nom), a.valeur.has_value());
        if (a.valeur)
            EXPECT_EQ(c.value(nom), *a.valeur);
    }
    // CEFA is worked out from the first letter of the class code: O when it starts with R, N
    // otherwise. The expectation uses the same rule, so the test holds whichever class the demo
    // pupil is in.
    EXPECT_EQ(c.value(QStringLiteral("CEFA")), eleve.Classe->ClasseCode.startsWith(QLatin1Char('R'))
                                                   ? QStringLiteral("O")
                                                   : QStringLiteral("N"));
    const auto v = VariablesDocsInscription(d.Variables);
    // Official documents spell the date out, unlike the supply letter, which uses the short form.
    EXPECT_EQ(v.value(QStringLiteral("DateJour")), QStringLiteral("2 septembre 2024"));
    // These two are checked for presence alone, since this test gives them no value of its own.
    EXPECT_TRUE(v.contains(QStringLiteral("MailEcole")));
    EXPECT_TRUE(v.contains(QStringLiteral("AdressePMS")));
}

// The reverse of the previous test: a known previous school, and no image-rights row at all.
TEST_F(DocumentsInscription, PreviousSchoolAndMailRuleOnTheSheet)
{
    // The pupil's row points to number 71, and the sheet has to print that school's name and not
    // the number.
    ExecDocsInscription(
        QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM) VALUES (71, 'Athénée du Parc')"));
    ExecDocsInscription(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = 71, MAIL = 'info@ex.be' "
                                       "WHERE ELEVE_ID = %1")
                            .arg(id));
    ExecDocsInscription(QStringLiteral("UPDATE ADRESSE SET MAIL = '' WHERE ELEVE_ID = %1").arg(id));
    ExecDocsInscription(QStringLiteral("DELETE FROM DROIT_IMAGE_ELEVE WHERE ELEVE_ID = %1").arg(id));
    // With the flag on, the address mail is tried first. Emptied above, it forces the fallback;
    // with the flag off, the same result would come out without the fallback having been used.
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

// Builds the supply letter twice for one pupil, first with its text stored and then without, and
// checks that the boxes, the structured reference and the amounts do not depend on it.
TEST_F(DocumentsInscription, SupplyLetterBoxesReferenceAndMissingTexts)
{
    // Nineteen characters for sixteen boxes: XYZ has to fall off. The BIC below is the opposite
    // case, four characters that leave the fifth box blank.
    GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034XYZ");
    GlobalParams.REPA_BIC = QStringLiteral("GKCC");
    GlobalParams.REPA_ECOLE = QStringLiteral("Institut");
    GlobalParams.REPA_ADRES = QStringLiteral("Rue Haute 1");
    GlobalParams.REPA_CP = QStringLiteral("1000");
    GlobalParams.REPA_LOCAL = QStringLiteral("Bruxelles");
    GlobalParams.REPA_LIMIT = 10;
    // With this on, the builder also looks for a user document, which is why even the complete
    // case reports one missing item. The fixture for printed documents turns it off.
    GlobalParams.PRJ_DOCUSE = true;
    // The balance comes from a replaceable function held for the whole program, so it is cleared
    // again at the end of the test.
    SoldeRepasDocumentsInscription() = [](TEleve &) { return Currency::FromDouble(-12.5); };
    // Neither user document 100 nor 101 exists.
    TEleve &eleve = Charge();
    const bool fondamental = eleve.Classe->IsFondamental();
    // The section decides both names: a fundamental class uses APP_REPAS2 and user document 101,
    // any other class APP_REPAS and 100. Both are derived from the class, whatever the demo data
    // gives.
    const QString code = fondamental ? QStringLiteral("APP_REPAS2") : QStringLiteral("APP_REPAS");

    struct Cas
    {
        const char *nom;
        bool rangee;
        int manquants;
    } cas[] = {{"text row there", true, 1}, {"text row missing", false, 2}};
    // The order of the cases matters: the second one deletes the text row, which is not put back.
    for (const Cas &cs : cas) {
        SCOPED_TRACE(cs.nom);
        if (!cs.rangee)
            ExecDocsInscription(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = :p0"), {code});
        // Without this the second build would add a second node, and the checks on node 0 would
        // read the first case again.
        arbre.clear();
        QStringList manquants;
        // A new set for each case, so that no user document read earlier is carried over.
        TDocUsers docs;
        const TDocumentInscription d = ConstruitApprovisionnementRepas(
            &arbre, eleve, *ecole, docs, LitValeursEcole(), TDateTime::EncodeDate(2024, 9, 2), manquants);
        EXPECT_EQ(d.Modele, QStringLiteral("DocRepasApprovisionement"));
        // Fatal because the entries are indexed just below. The missing user document is named
        // first and the missing text second.
        ASSERT_EQ(manquants.size(), cs.manquants);
        EXPECT_TRUE(manquants[0].contains(fondamental ? QStringLiteral("101") : QStringLiteral("100")));
        if (!cs.rangee)
            EXPECT_TRUE(manquants[1].contains(code));
        // The user document's place and the text's are kept, empty when missing.
        ASSERT_EQ(d.Rtf.size(), 2);
        // Place 0 belongs to the user document and place 1 to the stored text. Both stay in the
        // list so that a missing first part does not shift the second into its place.
        EXPECT_TRUE(d.Rtf[0].isEmpty());
        EXPECT_EQ(d.Rtf[1].isEmpty(), !cs.rangee);

        const auto v = VariablesDocsInscription(d.Variables);
        // The sixteenth character of the account is the 4 that ends "7034"; a CB17 would mean that
        // the X after it had got a box.
        EXPECT_EQ(v.value(QStringLiteral("CB16")), QStringLiteral("4"));
        EXPECT_FALSE(v.contains(QStringLiteral("CB17")));
        EXPECT_EQ(v.value(QStringLiteral("BIC4")), QStringLiteral("C"));
        EXPECT_EQ(v.value(QStringLiteral("BIC5")), QStringLiteral(" "));
        // Postcode and town share one row of boxes: "1000 Bruxelles" puts the space in box 5 and
        // the B in box 6.
        EXPECT_EQ(v.value(QStringLiteral("2ADRESSE5")), QStringLiteral(" "));
        EXPECT_EQ(v.value(QStringLiteral("2ADRESSE6")), QStringLiteral("B"));
        // The execution date is left for the payer to fill in, so its boxes exist and hold a
        // space.
        EXPECT_EQ(v.value(QStringLiteral("DATE6")), QStringLiteral(" "));
        EXPECT_EQ(v.value(QStringLiteral("DateJour")), FormatDateShort(TDateTime::EncodeDate(2024, 9, 2)));

        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        const auto c = ChampsDocsInscription(arbre.topLevelItem(0));
        // Computed with the same call and pupil number, so the test checks that the reference is
        // carried over unchanged, not how it is made up. The non-empty check keeps the loop below
        // from passing on nothing.
        const QString communication = GetCommunicationStructuree(99, id);
        ASSERT_FALSE(communication.isEmpty());
        EXPECT_EQ(c.value(QStringLiteral("CommunicationStructuree")), communication);
        // These boxes are fields of the node, while the account and BIC boxes are report
        // variables. They count from 1, so box 1 holds the character at index 0.
        for (int n = 1; n <= communication.size(); ++n)
            EXPECT_EQ(c.value(QStringLiteral("myCOMMUNICATION%1").arg(n)), QString(communication.at(n - 1)));
        EXPECT_FALSE(c.contains(QStringLiteral("myCOMMUNICATION%1").arg(communication.size() + 1)));
        // The stored text row carries FLG_ADRESSE 1; once it is deleted the field falls to 0 and
        // is still present.
        EXPECT_EQ(c.value(QStringLiteral("COORDONNEE")),
                  cs.rangee ? QStringLiteral("1") : QStringLiteral("0"));
        // REPA_LIMIT is the whole number 10 and prints as an amount with two decimals and a
        // decimal comma.
        EXPECT_EQ(c.value(QStringLiteral("DecouvertAutorise")), QStringLiteral("10,00 €"));
        // The installed balance, not the year's cached one (0).
        EXPECT_TRUE(c.value(QStringLiteral("SoldeRepas")).startsWith(QStringLiteral("-12,50")));
        EXPECT_EQ(c.value(QStringLiteral("Nom")), eleve.NOM.toUpper());
    }
    // The slot outlives the test, so the fixed balance of -12.5 must not stay behind for the tests
    // that follow.
    SoldeRepasDocumentsInscription() = nullptr;
}

// Prints whole bundles through a handler that stands in for the preview window, then compares the
// order of the templates and the warnings shown.
TEST_F(DocumentsInscription, OnePreviewChainsTheDocumentsAndNamesTheMissingOnce)
{
    // Stored without any CONTENU. The document still counts as found, since just the number 999999
    // is expected in the warning.
    ExecDocsInscription(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, "
                                       "FLG_EN_TETE, FLG_ADRESSE, TYPE_ENVOI, FLG_VIREMENT) "
                                       "VALUES (2002, 'Règlement', 0, 1, 0, 0, 0)"));
    // A number other than kFaseFicheUnePage, so that the identity sheet comes as its two separate
    // pages. The end of the test switches to that value.
    GlobalParams.FASE = QStringLiteral("1234");
    GlobalParams.PRJ_DOCUSE = false;
    TEleve &eleve = Charge();
    QStringList titre;
    QList<QStringList> noms;
    QList<int> pages;
    // Called in place of the preview window. It keeps the title, the template names in printing
    // order and the page count, and returning true reports the preview as done.
    SetReportPreviewHandler([&](TReportDocument &doc) {
        titre << doc.Title();
        QStringList n;
        if (auto *composite = dynamic_cast<TCompositeReport *>(&doc))
            for (TReport *r : composite->Reports())
                n << r->Template().name;
        // Added even when the report is not a composite. The list is then empty and the comparison
        // with the expected templates fails, instead of the call going unnoticed.
        noms << n;
        pages << int(doc.Pages().size());
        return true;
    });

    struct Cas
    {
        const char *nom;
        TChoixDocumentsPreInscription choix;
        // One tick can bring several templates: the identity sheet gives two and the image rights
        // six. With the supply letter, the language choice and the one known user document, that
        // makes eleven.
        QStringList modeles;
        int avertissements;
    } cas[] = {
        {"nothing ticked: no preview", {}, {}, 0},
        {"everything, one user document unknown",
         {{2002, 999999}, true, true, true, true},
         {"DocEntete", "DocRepasApprovisionement", "FicheSignaletiquePage1", "FicheSignaletiquePage2",
          "ChoixLangue", "DroitImageDoc1", "DroitImage", "DroitImageDoc2A", "DroitImageDoc2B",
          "DroitImageDoc2C", "DroitImageDoc2D"},
         1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The handler appends to these lists, so each case starts from empty ones and counts its
        // own previews.
        titre.clear();
        noms.clear();
        pages.clear();
        // More answers than the one box expected. The number of boxes shown is checked separately,
        // so a second warning would be seen as such.
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        // Printing returns false when nothing is ticked, and true otherwise even though one user
        // document is unknown: a missing document is reported without stopping the others.
        EXPECT_EQ(ImprimeDocumentsInscription(eleve, *ecole, c.choix), !c.modeles.isEmpty());
        if (c.modeles.isEmpty()) {
            EXPECT_TRUE(titre.isEmpty());
        } else {
            // Comparing the whole list also proves that there was a single preview, since a second
            // one would have added a second title.
            ASSERT_EQ(titre, QStringList{kTitreDocumentsInscription});
            EXPECT_EQ(noms.value(0), c.modeles);
            // At least one page for each template; a document that runs over may take more.
            EXPECT_GE(pages.value(0), c.modeles.size());
        }
        ASSERT_EQ(boxes.Shown().size(), c.avertissements);
        if (c.avertissements)
            EXPECT_EQ(boxes.Shown()[0].text,
                      MessageDocumentsManquants({QStringLiteral("le document utilisateur n° 999999")}));
    }

    // The one-page sheet replaces both pages for that school.
    GlobalParams.FASE = kFaseFicheUnePage;
    // A new choice has nothing ticked, so the sheet is the one document asked for.
    TChoixDocumentsPreInscription fiche;
    fiche.FicheSignaletique = true;
    noms.clear();
    EXPECT_TRUE(ImprimeDocumentsInscription(eleve, *ecole, fiche));
    EXPECT_EQ(noms.value(0), QStringList{QStringLiteral("FicheSignaletiqueIRF")});
}

// ---- the documents as printed

// A page's text runs joined, blanks folded: a caption and its value read
// "Nom DUPONT", a wrapped or justified sentence reads whole.
QString TexteDocsInscription(const TReportPage &page)
{
    QStringList runs;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text)
            runs << item.text;
    // Runs are joined in the order in which the page lists them, not by position. A caption and
    // its value can thus be searched as one text just when they follow each other in that list.
    return runs.join(QLatin1Char(' ')).simplified();
}

// "[Name]" replaced by the node's field, else the report variable.
QString AttenduDocsInscription(const QString &motif, const QMap<QString, QString> &champs,
                               const QMap<QString, QString> &variables)
{
    static const QRegularExpression nom(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
    QString resultat = motif;
    QRegularExpressionMatch m;
    // Replaces the first bracketed name and searches again from the start until none is left. An
    // unknown name becomes empty, so "Profession [RESP1PROFESSION]" with no value shrinks to
    // "Profession".
    while ((m = nom.match(resultat)).hasMatch()) {
        const QString n = m.captured(1);
        // The node's field wins as soon as it exists, even when blank; the variable is used for
        // names the node does not have.
        resultat.replace(m.capturedStart(), m.capturedLength(),
                         champs.contains(n) ? champs.value(n) : variables.value(n));
    }
    // Blanks are folded as they are in the page text, otherwise an empty value in the middle of a
    // pattern would leave two spaces and never match.
    return resultat.simplified();
}

// The runs on the line of the run `legende`, right of it, left to right.
QList<const TPageItem *> LigneDocsInscription(const TReportPage &page, const QString &legende)
{
    const TPageItem *l = nullptr;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text && item.text == legende)
            l = &item;
    QList<const TPageItem *> ligne;
    // An unknown caption gives an empty list, which the callers see as a mismatch with the text
    // they expect.
    if (!l)
        return ligne;
    // Same line means that the vertical centres differ by less than 4 units, so runs of slightly
    // different height still match. The pointers lead into the page's own items and are valid as
    // long as that page is kept unchanged.
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text && &item != l && item.rect.left() > l->rect.left() &&
            std::abs(item.rect.center().y() - l->rect.center().y()) < 4)
            ligne << &item;
    // Sorted by left edge, so the result reads from left to right whatever the order in which the
    // page lists its items.
    std::sort(ligne.begin(), ligne.end(),
              [](const TPageItem *a, const TPageItem *b) { return a->rect.left() < b->rect.left(); });
    return ligne;
}

// A line crossing the run through its middle third.
bool BiffeDocsInscription(const TReportPage &page, const TPageItem &mot)
{
    for (const TPageItem &item : page.items) {
        // Slanted and vertical lines are left out, so the sides of a box cannot pass for a strike.
        if (item.kind != TPageItemKind::Line || std::abs(item.line.dy()) > 0.01)
            continue;
        const double y = item.line.y1();
        // Ends are put in order first, so the direction in which the line was drawn does not
        // matter; the line is then cut to the width of the word.
        const double gauche = std::max(std::min(item.line.x1(), item.line.x2()), mot.rect.left());
        const double droite = std::min(std::max(item.line.x1(), item.line.x2()), mot.rect.right());
        // For a word 30 wide and 12 high with its top at 100, the line must lie between 104 and
        // 108 and cover more than 18. An underline or the edge of a frame stays out of that band.
        if (y > mot.rect.top() + mot.rect.height() / 3 && y < mot.rect.bottom() - mot.rect.height() / 3 &&
            droite - gauche > mot.rect.width() * 0.6)
            return true;
    }
    return false;
}

// Adds enough data for a document to print without unexpected blanks, and a helper that takes a
// built document through the report engine. It writes rows in its constructor, after the base has
// made the tables and before a test calls Charge.
class DocumentsInscriptionImprimes : public DocumentsInscription
{
protected:
    DocumentsInscriptionImprimes()
    {
        // School details kept as parameters in the database, as opposed to the global settings
        // below. They feed the letterhead that is expected on each template.
        for (const auto &[code, valeur] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"NOM_ECOLE", "Institut des Deux Rives"},
                 {"ADRS_ECOLE", "Rue des Deux Rives"},
                 {"NUM_ECOLE", "12"},
                 {"CP_ECOLE", "5000"},
                 {"LOCA_ECOLE", "Namur"},
                 {"TEL_ECOLE", "081/12.34.56"}})
            DataModule1->SetParameter(QLatin1String(code), QString::fromUtf8(valeur));
        GlobalParams.MAIL_ECOLE = QStringLiteral("secretariat@deuxrives.example");
        GlobalParams.PMS_ADRESS = QStringLiteral("Avenue Reine Astrid 7");
        GlobalParams.PMS_CP = QStringLiteral("5000");
        GlobalParams.PMS_LOCALI = QStringLiteral("Namur");
        GlobalParams.SITE_WEB = QStringLiteral("https://deuxrives.example");
        GlobalParams.FACEBOOK = QStringLiteral("facebook.com/deuxrives");
        GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034XYZ");
        // Eight characters, as many as the BIC boxes, so here nothing is cut or padded, unlike the
        // four-character one of the supply letter test.
        GlobalParams.REPA_BIC = QStringLiteral("GKCCBEBB");
        GlobalParams.REPA_ECOLE = QStringLiteral("Institut des Deux Rives");
        GlobalParams.REPA_ADRES = QStringLiteral("Rue des Deux Rives 12");
        GlobalParams.REPA_CP = QStringLiteral("5000");
        GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
        GlobalParams.REPA_LIMIT = 10;
        GlobalParams.REPA_ALERT = 5;
        // No user document is looked for, so the supply letter prints from its stored text alone.
        GlobalParams.PRJ_DOCUSE = false;
        ExecDocsInscription(
            QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM) VALUES (72, 'Athénée du Parc')"));
        ExecDocsInscription(
            QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = 72 WHERE ELEVE_ID = %1").arg(id));
        // Three languages, so that all three language lines of the identity sheet and of the
        // choice form have something to print.
        ExecDocsInscription(QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = 'N', CODE_LANGUE_2 = 'A', "
                                           "CODE_LANGUE_3 = 'D' WHERE ELEVE_ID = %1")
                                .arg(id));
        ExecDocsInscription(
            QStringLiteral("UPDATE INFO_ELEVE SET MAIL = 'anne.wouters@ex.be' WHERE ELEVE_ID = %1").arg(id));
        // The second responsable gets an address of their own, different from the pupil's, so that
        // a mix-up between the two would show in the printed text.
        ExecDocsInscription(
            QStringLiteral(
                "UPDATE ADRESSE SET NUM_BOITE = '2', TEL_BUREAU = '081/22.33.44', "
                "RESPONSABLE2_ADRESSE = 'Rue Basse', RESPONSABLE2_NUMERO = '3', RESPONSABLE2_NUM_BOITE = "
                "'1', "
                "RESPONSABLE2_CODE_POSTAL = '5100', RESPONSABLE2_LOCALITE = 'Jambes', "
                "RESPONSABLE2_CODE_PAYS = 'BE', RESPONSABLE2_TELEPHONE2 = '081/55.66.77' WHERE ELEVE_ID = %1")
                .arg(id));
        ExecDocsInscription(QStringLiteral("DELETE FROM DROIT_IMAGE_ELEVE WHERE ELEVE_ID = %1").arg(id));
        // Yes, no, unanswered, yes, no, unanswered.
        ExecDocsInscription(
            QStringLiteral("INSERT INTO DROIT_IMAGE_ELEVE (ELEVE_ID, FLG_PRISE_PHOTO_INDIVIDUELLE, "
                           "FLG_PRISE_PHOTO_GROUPE, FLG_PUBLICATION_PHOTO_INTERNET, "
                           "FLG_PUBLICATION_PHOTO_PAPIER, FLG_USAGE_PO, FLG_PRISE_PHOTO_PRESSE) "
                           "VALUES (%1, 1, 2, 0, 1, 2, 0)")
                .arg(id));
    }

    struct TImprime
    {
        // Pages and values are copied out of the report, which ends with Imprime. The run pointers
        // used by the tests lead into this copy, so it must be kept while they are read.
        std::vector<TReportPage> pages;
        QMap<QString, QString> champs, variables;
    };
    // The document as the bundle prints it; its PDF kept when named.
    TImprime Imprime(TDocumentInscription document, const QString &pdf = QString())
    {
        // Takes the document over and points to the fixture's tree. It is declared before the
        // report made from it, and so outlives it.
        TDocumentConstruit construit{std::move(document), &arbre};
        auto rapport = RapportDocumentInscription(construit, 1);
        TImprime i;
        // Pages exist once Prepare has succeeded. A failure is recorded with the engine's message
        // and no pages are returned, which is why callers check the page count before reading the
        // first one.
        if (!rapport->Report().Prepare()) {
            ADD_FAILURE() << rapport->Report().ErrorText().toStdString();
            return i;
        }
        i.pages = rapport->Report().Pages();
        // Reads node 0, so the tree must hold nothing but the document being printed.
        i.champs = ChampsDocsInscription(arbre.topLevelItem(0));
        i.variables = VariablesDocsInscription(construit.Document.Variables);
        // Written next to the test program, for looking at the result by eye; a document without a
        // file name is checked in memory alone.
        if (!pdf.isEmpty())
            EXPECT_TRUE(
                rapport->Report().ExportPdf(QDir(QCoreApplication::applicationDirPath()).filePath(pdf)));
        return i;
    }
};

// Prints each template on its own for one fully filled pupil, and checks title, letterhead,
// values, signature zones and margins. Expected texts are patterns filled from the same node and
// variables the report used, so the test covers the layout and not the way the values are
// computed.
TEST_F(DocumentsInscriptionImprimes, EachTemplateIsAWholeDocument)
{
    // No condition on the code, so the text is the same whichever of the two rows the pupil's
    // section uses.
    ExecDocsInscription(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = :p0"),
                        {QStringLiteral("{\\rtf1 Votre texte d'approvisionnement.}")});
    TEleve &eleve = Charge();
    ASSERT_NE(eleve.Classe, nullptr);
    const TValeursEcole valeurs = LitValeursEcole();
    const TDateTime jour = TDateTime::EncodeDate(2024, 9, 2);
    // RTF writes accented letters as hexadecimal escapes: \'e8 is è and \'e9 is é. The page must
    // show "Le règlement d'ordre intérieur de l'école.", which proves that the text was converted
    // and not printed raw.
    const QByteArray reglement =
        QByteArrayLiteral("{\\rtf1 Le r\\'e8glement d'ordre int\\'e9rieur de l'\\'e9cole.}");
    // Letterhead lines, added to the expectations of every case in the loop below.
    const QStringList entete{"[NomEcole]", "[AdresseEcole]", "[CPEcole] [LocaliteEcole]",
                             "Tél. : [TelephoneEcole]"};
    // A responsable's boxes: caption, then the value.
    auto responsable = [](int n) {
        // Builds patterns such as "Nom [RESP1NOM]", so one list of captions serves both
        // responsables; the title of courtesy is added for the first one alone.
        QStringList l;
        for (const auto &[legende, champ] :
             std::initializer_list<std::pair<const char *, const char *>>{{"Nom", "NOM"},
                                                                          {"Prénom", "PRENOM"},
                                                                          {"Qualité", "TYPE"},
                                                                          {"Rue", "ADRESSE"},
                                                                          {"Numéro", "NUM"},
                                                                          {"Boîte", "BOITE"},
                                                                          {"Code postal", "CP"},
                                                                          {"Localité", "LOCALITE"},
                                                                          {"Pays", "PAYS"},
                                                                          {"Téléphone", "TEL"},
                                                                          {"Téléphone 2", "TEL2"},
                                                                          {"Courriel", "MAIL"},
                                                                          {"Profession", "PROFESSION"},
                                                                          {"Diplôme", "DIPLOME"}})
            l << QString::fromUtf8(legende) + QStringLiteral(" [RESP%1").arg(n) + QLatin1String(champ) +
                     QLatin1Char(']');
        if (n == 1)
            l << QStringLiteral("Civilité [RESP1CIVILITE]");
        return l;
    };
    const QStringList etudes{"Date d'inscription [DATEINSCELEVE]",
                             "Première inscription [PREMINSCELEVE]",
                             "Enseignement [ANNEEETUELEVE]",
                             "Année d'études [ANNEEETUDE]",
                             "Implantation [IMPLANTATION]",
                             "Classe [CLASSEELEVE]",
                             "Sous-classe [SOUSCLASSEELEVE]",
                             "Interne / externe [IEELEVE]",
                             "CEFA [CEFA]",
                             "Grille horaire [GRILLEHORAIRE]",
                             "Cours philosophique [COURSPHILO]",
                             "Option [OPTION]",
                             "Langue moderne 1 [OBSLM1]",
                             "Langue moderne 2 [OBSLM2]",
                             "Langue moderne 3 [OBSLM3]"};
    const QStringList identite{"Registre national [REGNATIONAL]",
                               "Nom [NOMELEVE]",
                               "Prénom [PRENOMELEVE]",
                               "Sexe [SEXEELEVE]",
                               "Date de naissance [DATENAIELEVE]",
                               "Lieu de naissance [LIEUNAIELEVE]",
                               "Pays de naissance [PAYSNAIELEVE]",
                               "Nationalité [NATIONALITE]",
                               "Rue [RUE]",
                               "Numéro [NIM]",
                               "Code postal [CP]",
                               "Localité [LOCALITE]",
                               "Pays [PAYS]"};
    // The first entry is also the caption of the signature zone, and is reused as such by the
    // language and image-rights cases.
    const QStringList signeResponsable{"Signature du responsable ou de l'élève majeur",
                                       "[RESP1PRENOM] [RESP1NOM]"};
    const QStringList notice{"Courriel : [MailEcole]"};
    struct Cas
    {
        const char *modele;
        // A function and not a ready document, so that each one is built when its turn comes,
        // after the tree has been cleared. Built all at once, they would share the tree and node 0
        // would belong to the first.
        std::function<TDocumentInscription()> construit;
        // Empty for the user document, where no title is looked for.
        QString titre;
        QStringList attendus;   // "[Name]": the node's value, else the variable
        QStringList signatures; // captions of the signature zones
        QString pdf;
    } cas[] = {
        {"DocEntete",
         [&] { return ConstruitDocumentUserInscription(&arbre, reglement, eleve, valeurs, jour); },
         QString(),
         {"Le règlement d'ordre intérieur de l'école."},
         {},
         "inscription-entete.pdf"},
        {"DocRepasApprovisionement",
         [&] {
             // Both are needed by the call and dropped afterwards; the printed text is what this
             // case looks at.
             QStringList manquants;
             TDocUsers docs;
             return ConstruitApprovisionnementRepas(&arbre, eleve, *ecole, docs, valeurs, jour, manquants);
         },
         "Approvisionnement du compte repas",
         {"[PrenomResponsable] [NomResponsable] [AdresseResponsable] [CPResponsable] [LocaliteResponsable] "
          "[PaysResponsable]",
          "Élève : [Nom] [Prenom], classe [Classe], année scolaire [AnneeScolaire]",
          "Domicile : [Adresse], [CodePostal] [Localite]", "Votre texte d'approvisionnement.",
          "Situation du compte repas au [DateJour] :", "Solde : [SoldeRepas]",
          "Découvert autorisé : [DecouvertAutorise]", "Seuil d'alerte : [SeuilAlerte]",
          "Compte de l'école : [CompteBancaireEcole]",
          "Communication structurée : [CommunicationStructuree]",
          "[LocaliteEcole], le [DateJour].", "Virement"},
         {},
         "inscription-approvisionnement-repas.pdf"},
        {"FicheSignaletiquePage1",
         [&] { return ConstruitDocumentOfficiel(&arbre, kFicheSignaletiquePage1, eleve, valeurs, jour); },
         "Fiche signalétique",
         identite + etudes +
             QStringList{"[MailEcole]", "Établissement précédent [ANCIENETABELEVE]",
                         "Numéro d'identification", "Pièce d'identité", "État civil", "Commune",
                         "Date d'exclusion", "Parcours scolaire", "Année scolaire", "Att. sept.", "Paraphe"},
         {},
         "inscription-fiche-signaletique-1.pdf"},
        {"FicheSignaletiquePage2",
         [&] { return ConstruitDocumentOfficiel(&arbre, kFicheSignaletiquePage2, eleve, valeurs, jour); },
         "Fiche signalétique (suite)",
         responsable(1) + responsable(2) +
             QStringList{"[MailEcole]", "Date de sortie", "Motif du départ", "FASE du nouvel établissement",
                         "Droit d'inscription", "Centre PMS : [AdressePMS], [CPPMS] [LocalitePMS]",
                         "[LocaliteEcole], le [DateJour].", "[RESP1PRENOM] [RESP1NOM]",
                         "[RESP2PRENOM] [RESP2NOM]", "[PRENOMELEVE] [NOMELEVE]"},
         {"Signature du responsable 1", "Signature du responsable 2", "Signature de l'élève"},
         "inscription-fiche-signaletique-2.pdf"},
        {"FicheSignaletiqueIRF",
         [&] { return ConstruitDocumentOfficiel(&arbre, kFicheSignaletiqueIRF, eleve, valeurs, jour); },
         "BULLETIN D'INSCRIPTION",
         identite + etudes + responsable(1) +
             QStringList{"Établissement précédent [ANCIENETABELEVE]", "Nom [RESP2NOM]",
                         "Prénom [RESP2PRENOM]", "Pays [RESP2PAYS]", "Localité [RESP2CP] [RESP2LOCALITE]"},
         {"Signature du responsable", "Signature de l'élève"},
         "inscription-bulletin.pdf"},
        {"ChoixLangue",
         [&] { return ConstruitDocumentOfficiel(&arbre, kChoixLangue, eleve, valeurs, jour); },
         "1 COURS DE LANGUES MODERNES",
         QStringList{"Élève : [NOMELEVE] [PRENOMELEVE], classe [CLASSEELEVE], [ANNEEETUDE]",
                     "Première langue : [OBSLM1]", "Deuxième langue : [OBSLM2]",
                     "Troisième langue : [OBSLM3]", "[LocaliteEcole], le [DateJour]."} +
             signeResponsable,
         {signeResponsable[0]},
         "inscription-choix-langue.pdf"},
        {"DroitImage",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImage, eleve, valeurs, jour); },
         "Droit à l'image",
         QStringList{"Élève : [NOMELEVE] [PRENOMELEVE], classe [CLASSEELEVE]",
                     "Prise de photos individuelles", "Prise de photos par la presse"} +
             signeResponsable,
         {signeResponsable[0]},
         "inscription-droit-image.pdf"},
        {"DroitImageDoc1",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImageDoc1, eleve, valeurs, jour); },
         "Consentement pour les photos et les vidéos",
         {"l'école [NomEcole] prend des photos", "Site Internet : [SiteInternet]",
          "Page Facebook : [PageFacebook]", "Courriel : [MailEcole]",
          "la fiche « Droit à l'image » de [PRENOMELEVE] [NOMELEVE]"},
         {"La direction"},
         "inscription-consentement.pdf"},
        {"DroitImageDoc2A",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImageDoc2A, eleve, valeurs, jour); },
         "Notice d'information sur le traitement des photos et des vidéos (1/4)",
         notice + QStringList{"Responsable du traitement",
                              "[NomEcole] [AdresseEcole], [CPEcole] [LocaliteEcole] "
                              "Téléphone : [TelephoneEcole]",
                              "Finalités"},
         {},
         QString()},
        {"DroitImageDoc2B",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImageDoc2B, eleve, valeurs, jour); },
         "Notice d'information sur le traitement des photos et des vidéos (2/4)",
         {"Qui peut accéder aux images", "Communication à des tiers", "Site Internet : [SiteInternet]",
          "Page Facebook : [PageFacebook]"},
         {},
         QString()},
        {"DroitImageDoc2C",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImageDoc2C, eleve, valeurs, jour); },
         "Notice d'information sur le traitement des photos et des vidéos (3/4)",
         {"Vos droits", "Autorité de protection des données"},
         {},
         QString()},
        {"DroitImageDoc2D",
         [&] { return ConstruitDocumentOfficiel(&arbre, kDroitImageDoc2D, eleve, valeurs, jour); },
         "Notice d'information sur le traitement des photos et des vidéos (4/4)",
         notice +
             QStringList{"Informations complémentaires et contacts",
                         "[NomEcole] [AdresseEcole], [CPEcole] [LocaliteEcole] Téléphone : [TelephoneEcole]",
                         "Site Internet : [SiteInternet]"},
         {},
         QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.modele);
        arbre.clear();
        TDocumentInscription document = c.construit();
        // Checked before the document is moved into Imprime, after which its fields can no longer
        // be relied on.
        ASSERT_EQ(document.Modele, QLatin1String(c.modele));
        const TImprime i = Imprime(std::move(document), c.pdf);
        ASSERT_EQ(i.pages.size(), 1u);
        const QString texte = TexteDocsInscription(i.pages[0]);
        // Exactly once: a title that is missing, or drawn a second time by another band, fails.
        if (!c.titre.isEmpty())
            EXPECT_EQ(texte.count(c.titre), 1) << texte.toStdString();
        for (const QString &motif : entete + c.attendus + c.signatures) {
            const QString attendu = AttenduDocsInscription(motif, i.champs, i.variables);
            EXPECT_TRUE(texte.contains(attendu))
                << motif.toStdString() << " → " << attendu.toStdString() << "\n"
                << texte.toStdString();
        }
        // Every value the document states is set: none prints blank here.
        static const QRegularExpression nom(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
        // Blank for every pupil: filled by hand.
        static const QStringList videsAttendus{"PREMINSCELEVE", "RESP1PROFESSION", "RESP1DIPLOME",
                                               "RESP2PROFESSION", "RESP2DIPLOME"};
        // Needed because a blank value would still match: "Nom [NOMELEVE]" would become "Nom",
        // which is on the page anyway. Each bracketed name is therefore resolved alone and must
        // give some text.
        for (const QString &motif : c.attendus)
            for (const QRegularExpressionMatch &m : nom.globalMatch(motif))
                if (!videsAttendus.contains(m.captured(1)))
                    EXPECT_FALSE(AttenduDocsInscription(m.captured(0), i.champs, i.variables).isEmpty())
                        << m.captured(1).toStdString();
        // A bracket left on the page is a placeholder that the report did not replace.
        EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        // Zones are counted by the name of their rectangle, so one without its caption, or a
        // caption without its zone, shows up as a difference.
        EXPECT_EQ(std::count_if(i.pages[0].items.begin(), i.pages[0].items.end(),
                                [](const TPageItem &p) {
                                    return p.kind == TPageItemKind::Rect &&
                                           p.viewName.startsWith(QLatin1String("SignatureZone"));
                                }),
                  qsizetype(c.signatures.size()));
        // The builder's margins, 10 mm.
        const QStringList hors = TextsOutside(i.pages, [](const TReportPage &page) {
            // The allowed area starts 36 units from the left and top edges; 72 comes off the width
            // and height to leave the same margin on the other two sides.
            return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
        });
        EXPECT_TRUE(hors.isEmpty()) << hors.join(QLatin1Char('\n')).toStdString();
    }
}

// Each right prints "OUI / NON": the answer bold, the other struck through
// in grey; an unanswered one plain.
TEST_F(DocumentsInscriptionImprimes, ImageRightsStrikeTheAnswerNotGiven)
{
    TEleve &eleve = Charge();
    const TImprime i =
        Imprime(ConstruitDocumentOfficiel(&arbre, kDroitImage, eleve, LitValeursEcole(), Clock::Today()));
    ASSERT_EQ(i.pages.size(), 1u);
    struct Cas
    {
        const char *droit;
        // Follows the six flags stored by the fixture, in the same order: 1, 2, 0, 1, 2, 0 become
        // 1, 0, -1, 1, 0, -1.
        int reponse; // 1 yes, 0 no, -1 unanswered (as stored above)
    } cas[] = {{"Prise de photos individuelles", 1},
               {"Prise de photos de groupe", 0},
               {"Publication sur le site Internet et la page Facebook de l'école", -1},
               {"Publication sur papier (journal, brochures de l'école)", 1},
               {"Utilisation lors des portes ouvertes", 0},
               {"Prise de photos par la presse", -1}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.droit);
        const QList<const TPageItem *> ligne = LigneDocsInscription(i.pages[0], QString::fromUtf8(c.droit));
        QStringList mots;
        for (const TPageItem *m : ligne)
            mots << m->text;
        // Fatal because the first and third runs are used just below. The slash must be a run of
        // its own, since the two words are styled separately.
        ASSERT_EQ(mots, (QStringList{"OUI", "/", "NON"}));
        const TPageItem &oui = *ligne[0], &non = *ligne[2];
        // A yes strikes NON and a no strikes OUI. With -1 none of these conditions holds, so both
        // words must be unstruck, not bold and black.
        EXPECT_EQ(BiffeDocsInscription(i.pages[0], oui), c.reponse == 0);
        EXPECT_EQ(BiffeDocsInscription(i.pages[0], non), c.reponse == 1);
        EXPECT_EQ(oui.font.bold(), c.reponse == 1);
        EXPECT_EQ(non.font.bold(), c.reponse == 0);
        EXPECT_EQ(oui.colour == QColor(Qt::black), c.reponse != 0);
        EXPECT_EQ(non.colour == QColor(Qt::black), c.reponse != 1);
    }
}

// The transfer form: one character a box, the account cut to its boxes,
// the structured reference whole.
TEST_F(DocumentsInscriptionImprimes, TransferFormOneCharacterABox)
{
    // Reads the boxes back from the printed page, where the supply letter test stops at the values
    // handed to the report.
    TEleve &eleve = Charge();
    QStringList manquants;
    TDocUsers docs;
    const TImprime i = Imprime(ConstruitApprovisionnementRepas(&arbre, eleve, *ecole, docs, LitValeursEcole(),
                                                               TDateTime::EncodeDate(2024, 9, 2), manquants));
    ASSERT_EQ(i.pages.size(), 1u);
    struct Cas
    {
        const char *legende;
        // Trailing spaces count as boxes: the school's name has 23 characters and three blanks,
        // its address 21 and five, so both rows have 26 boxes.
        QString attendu; // a blank box is a blank
    } cas[] = {
        {"Compte du bénéficiaire", QStringLiteral("BE68539007547034")},
        {"BIC du bénéficiaire", QStringLiteral("GKCCBEBB")},
        {"Nom du bénéficiaire", QStringLiteral("Institut des Deux Rives   ")},
        {"Adresse", QStringLiteral("Rue des Deux Rives 12     ")},
        {"Code postal et localité", QStringLiteral("5000 Namur                ")},
        {"Communication", GetCommunicationStructuree(99, id)},
        {"Date d'exécution", QStringLiteral("      ")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.legende);
        QString lu;
        // A blank box is expected to print a run holding one space. Were it left out, the text
        // read back would be shorter than the row.
        for (const TPageItem *m : LigneDocsInscription(i.pages[0], QString::fromUtf8(c.legende))) {
            EXPECT_EQ(m->text.size(), 1) << m->text.toStdString();
            lu += m->text;
        }
        EXPECT_EQ(lu, c.attendu);
    }
}

// A school that stored its own layout of a document prints with it.
TEST_F(DocumentsInscriptionImprimes, TheSchoolsStoredLayoutWins)
{
    // The smallest layout that can be recognised: one memo with a sentence that the built-in
    // document does not have.
    const QByteArray propre =
        R"({"name":"ChoixLangue","pages":[{"bands":[{"type":"masterData","height":20,)"
        R"("views":[{"type":"memo","text":"Mise en page de l'école","width":300,"height":20}]}]}]})";
    // The layouts are given here; the table stays empty (an earlier test of
    // the process may have declared it already).
    ExecDocsInscription(
        QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_QUIO (DOCUMENT_QUIO_ID INTEGER PRIMARY KEY, "
                       "TYPE_MODULE INTEGER, TYPE_SOUS_MODULE INTEGER, TYPE_FONCTION INTEGER, "
                       "LIBELLE VARCHAR(250), LAYOUT TEXT, FLG_CUSTOM INTEGER, VERSION INTEGER)"));
    struct Cas
    {
        // The school's layout is used when its name is the one asked for, it is marked custom and
        // it can be read as JSON. The last three cases each break one of these conditions and must
        // fall back to the built-in layout.
        const char *libelle;
        bool custom;
        QByteArray layout;
        bool ecole;
    } cas[] = {
        {"ChoixLangue", true, propre, true},
        {"ChoixLangue", false, propre, false},
        {"DroitImage", true, propre, false},
        {"ChoixLangue", true, "{pas du json", false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.libelle) + (c.custom ? " custom" : "") + (c.ecole ? " ecole" : ""));
        auto modeles = std::make_unique<TModelesDocumentsQuio>();
        auto *m = new TModeleModeleDocumentQuio;
        m->Libelle = QLatin1String(c.libelle);
        m->Custom = c.custom;
        m->Layout = c.layout;
        modeles->Add(m);
        // Ownership of the list passes on here, and the call replaces the list of the previous
        // case.
        SetModelesDocumentsQuio(std::move(modeles));
        const QByteArray modele = ModeleDocumentInscription(QStringLiteral("ChoixLangue"));
        // Compared byte for byte: the stored layout must come back unchanged. The built-in one is
        // recognised by its title, so an empty result would fail as well.
        EXPECT_EQ(modele == propre, c.ecole);
        EXPECT_EQ(modele.contains("1 COURS DE LANGUES MODERNES"), !c.ecole);
    }
    // The installed layouts are shared by the whole program; left in place, they could change what
    // later tests print.
    SetModelesDocumentsQuio(nullptr);
}

// Page 2 greets the family of a minor, the adult pupil himself otherwise.
TEST_F(DocumentsInscriptionImprimes, IdentitySheetSalutation)
{
    TEleve &eleve = Charge();
    struct Cas
    {
        // A minor gets the same greeting whatever the sex. For an adult, F gives "Mademoiselle"
        // and anything else, a blank included, gives "Monsieur".
        const char *majeur, *sexe, *salutation;
    } cas[] = {{"0", "F", "Monsieur ou Madame"},
               {"0", "M", "Monsieur ou Madame"},
               {"1", "F", "Mademoiselle"},
               {"1", "M", "Monsieur"},
               {"1", "", "Monsieur"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.majeur) + c.sexe);
        arbre.clear();
        TDocumentInscription d = ConstruitDocumentOfficiel(&arbre, kFicheSignaletiquePage2, eleve,
                                                           LitValeursEcole(), Clock::Today());
        // Both fields are overwritten on the finished node, so one pupil serves all five cases.
        // This has to come before Imprime, since the greeting is chosen while the report is
        // prepared.
        SetReportItemField(arbre.topLevelItem(0), QStringLiteral("IsMajeur"), QLatin1String(c.majeur));
        SetReportItemField(arbre.topLevelItem(0), QStringLiteral("SEXEELEVE"), QLatin1String(c.sexe));
        const TImprime i = Imprime(std::move(d));
        ASSERT_FALSE(i.pages.empty());
        EXPECT_TRUE(TexteDocsInscription(i.pages[0])
                        .contains(QString::fromUtf8(c.salutation) + QStringLiteral(", nous vous remercions")))
            << TexteDocsInscription(i.pages[0]).toStdString();
    }
}

// Runs the card printing twice, refusing and then accepting the printer choice, and records which
// dialogs open and in what order.
TEST_F(DocumentsInscription, CardPrintedOnlyAfterThePrinterChoiceSaysOk)
{
    // A copy of the current source, put back at the end, because the list of printers is a setting
    // of the whole program.
    const auto source = SourceImprimantes();
    // Fixed names, so the result does not depend on the printers of the machine that runs the
    // tests.
    SourceImprimantes() = [] {
        return TListeImprimantes{{QStringLiteral("Bureau"), QStringLiteral("Evolis Primacy")},
                                 QStringLiteral("Bureau")};
    };
    TEleve &eleve = Charge();
    for (int reponse : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        SCOPED_TRACE(reponse);
        QStringList montres;
        // Stays at -1 when no preview opens, which cannot be confused with a preview of zero
        // pages.
        int pagesCarte = -1;
        // Answers every modal dialog in place of a user, and notes its class name first so that
        // the sequence can be checked.
        ScopedModalHandler modal([&](QDialog &d) {
            montres << QString::fromLatin1(d.metaObject()->className());
            if (auto *apercu = qobject_cast<TFrmApercu *>(&d)) {
                pagesCarte = apercu->PagePrinter().PageCount();
                // The preview is closed by refusal, so the test looks at the page count without
                // printing anything.
                return int(QDialog::Rejected);
            }
            return reponse;
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The result follows the printer choice: it is true after an accepted choice even though
        // the preview itself was closed with Rejected.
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
    // Hooks the printing into the wizard. The hook is static, so it has to be removed once the
    // test is done.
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
    // The order follows a user's: load the pupil and year, show the form, then pick the printing
    // operation before moving through the pages.
    wizard.Initialise(id, 2024);
    wizard.FormShow();
    wizard.rbImprimerClick();
    ScriptedMessageResponder boxes;
    // Moves on page by page, so pages added before this one do not matter. The assertion ends the
    // test when Next refuses, where the loop would otherwise run forever.
    while (wizard.wmWizard1->CurrentName() != QLatin1String("wmDocumentsOfficiels"))
        ASSERT_TRUE(wizard.wmWizard1->Next());
    auto *officiels = dynamic_cast<TPagePreInscriptionDocumentsOfficiels *>(
        wizard.Page(QStringLiteral("wmDocumentsOfficiels")));
    ASSERT_NE(officiels, nullptr);
    officiels->cbDocumentChoixLangue->setChecked(true);
    wizard.wmWizard1->btnTerminer->click();
    // Removed before the last assertions, since a fatal one would leave the test at once and the
    // hook would stay.
    TFrmAssistantPreInscription::SetImpression(nullptr);
    // One preview exactly, and fatal because its entry is read next.
    ASSERT_EQ(noms.size(), 1);
    EXPECT_EQ(noms[0], QStringList{QStringLiteral("ChoixLangue")});
}

// The card page shows the stored pupil's card, one at a time; a pupil not
// yet stored keeps the page's text.
TEST_F(DocumentsInscription, CardPageDrawsTheStoredPupilsCardOnce)
{
    TEleve &eleve = Charge();
    InstallDocumentsInscription();
    // Declared before the page that works with it, and changed later in the test: the page has to
    // take the pupil from it at each call and not just when it is created.
    TEtatPreInscription etat;
    TPagePreInscriptionCarte page(etat);
    TDonneesInscription donnees;
    ScriptedMessageResponder boxes;
    page.MontreApercu(donnees);
    // The page itself is never shown, so isVisible would be false in any case. isVisibleTo tells
    // whether the label would appear if the page did.
    EXPECT_TRUE(page.lblApercu->isVisibleTo(&page));
    EXPECT_EQ(page.panApercuCarte->findChildren<QFrame *>(QStringLiteral("panCarte")).size(), 0);

    etat.Eleve = &eleve;
    // Twice on purpose: the second call must replace the card. The old frame has to be gone when
    // the call returns, as findChildren would still find one that is merely hidden.
    for (int fois = 0; fois < 2; ++fois) {
        page.MontreApercu(donnees);
        EXPECT_FALSE(page.lblApercu->isVisibleTo(&page));
        const QList<QFrame *> cartes =
            page.panApercuCarte->findChildren<QFrame *>(QStringLiteral("panCarte"));
        ASSERT_EQ(cartes.size(), 1);
        bool nomVu = false;
        // One label with the first name is enough, wherever it stands on the card.
        for (const QLabel *l : cartes[0]->findChildren<QLabel *>())
            nomVu = nomVu || l->text().contains(eleve.PRENOM);
        EXPECT_TRUE(nomVu);
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // InstallDocumentsInscription sets both the card drawing and the printing for the whole
    // program, so both are cleared.
    TPagePreInscriptionCarte::SetApercuCarte(nullptr);
    TFrmAssistantPreInscription::SetImpression(nullptr);
}

} // namespace
