// The fee settings of PARAM, the six letter templates, the sample letter's
// transfer form and the category rules.

#include "fees/ParametresFrais.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/ReportVariables.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

namespace {

// Reads the row in PARAM itself, never GlobalParams, so a test can check the database and the
// memory copy separately. The code is pasted between quotes in the statement and must hold none
// itself.
QString PfValeur(const char *code)
{
    return FirstValue(
               QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
        .toString();
}

// Updates only: a code without its row stays without it, so a test that needs the row back must
// insert it. GlobalParams is left as it was. Both texts go into one arg call, so a percent sign in
// the value is not taken for the next place to fill.
void PfPose(const char *code, const char *valeur)
{
    ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = '%2'")
                .arg(QLatin1String(valeur), QLatin1String(code)));
}

// Keeps what the transfer form sets, for lookup by name. A name set twice keeps its last value,
// and a name never set reads as an empty string, which differs from the single space expected in
// an unused box.
class PfVariablesMemoire : public TReportVariables
{
public:
    void SetVariable(const QString &name, const QString &value) override { valeurs.insert(name, value); }
    QHash<QString, QString> valeurs;
};

class ParametresFraisTest : public ::testing::Test
{
protected:
    ParametresFraisTest()
    {
        // The schemas are registered before the data module is made. This is why env is a pointer:
        // a plain member would be constructed before this body runs.
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        // The copy is taken after the data module is up and before a test touches the globals, and
        // the destructor puts it back.
        saved = GlobalParams;
        // Known starting rows for the tests. PfPose only updates, so these codes need their rows
        // already, and GlobalParams does not follow: a test that checks memory sets its own
        // starting value there.
        for (const auto &[code, valeur] : {std::pair{"TYPE_BANK", "1"},
                                           {"VIR_COMPTE", "BE11111111111111"},
                                           {"VIR_BIC", "GKCCBEBB"},
                                           {"RAP_LIMDAY", "10"},
                                           {"FLG_PROVIS", "0"},
                                           {"PROV_FRAIS", "0"},
                                           {"FRAIS_BIBL", "0"},
                                           {"FLG_FRAIS", "0"},
                                           {"LIV_CAT_VT", "0"}})
            PfPose(code, valeur);
    }
    ~ParametresFraisTest() override
    {
        // GlobalParams and CurrentUser are globals that outlive the fixture, so a changed setting
        // or a user without rights would reach the next test. The user goes back to a default
        // TUser, not to a saved one.
        GlobalParams = saved;
        CurrentUser = TUser();
    }

    // The boxes as loaded, nothing changed.
    static TSaisieParametresFrais Saisie()
    {
        const TValeursParametresFrais v = LitParametresFrais(*DataModule1->DBItm);
        TSaisieParametresFrais s;
        // The values as read stay beside the boxes. The save needs them to notice that a row has
        // changed since, so they must come from the same reading as the texts. Modifies stays
        // empty: a test that edits a box must also insert its code there.
        s.Affiches = v;
        // Settings marked Case have no text here; the check boxes are carried by the three
        // booleans below.
        for (const TParametreFrais &p : ParametresFrais())
            if (!p.Case)
                s.Textes.insert(QLatin1String(p.Code), v.Valeur(QLatin1String(p.Code)));
        s.Provision = v.Coche(QStringLiteral("FLG_PROVIS"));
        s.Bibliotheque = v.Coche(QStringLiteral("FRAIS_BIBL"));
        s.SynchroFrais = v.Coche(QStringLiteral("FLG_FRAIS"));
        return s;
    }

    TQuioGlobalParams saved;
    std::unique_ptr<TestDataModule> env;
};

// Only the bank layout changed: it alone of the boxes is written, with the
// two check boxes and the provision; a box typed in but not marked changed
// keeps its row. Memory follows, except the platform switch.
TEST_F(ParametresFraisTest, OnlyTheChangedBoxesAreWrittenWithTheCheckBoxes)
{
    // Set to false so that the last check means something: the row goes to "1" while memory must
    // still say false.
    GlobalParams.FLG_FRAIS = false;
    TSaisieParametresFrais s = Saisie();
    s.Textes[QStringLiteral("TYPE_BANK")] = QStringLiteral("4");
    s.Modifies.insert(QStringLiteral("TYPE_BANK"));
    // Typed in but deliberately left out of Modifies, so the row must still read GKCCBEBB after
    // the save.
    s.Textes[QStringLiteral("VIR_BIC")] = QStringLiteral("AUTRE");
    s.SynchroFrais = true;
    s.Bibliotheque = true;
    const TResultatParametresFrais r = EnregistreParametresFrais(*DataModule1->DBItm, s);
    // The order counts in this comparison: the changed box first, then the check boxes and the
    // provision. FLG_PROVIS and PROV_FRAIS are listed although the provision was off and stays
    // off.
    EXPECT_EQ(r.Ecrits, (QStringList{"TYPE_BANK", "FLG_FRAIS", "FRAIS_BIBL", "FLG_PROVIS", "PROV_FRAIS"}));
    EXPECT_TRUE(r.Crees.isEmpty());
    EXPECT_EQ(PfValeur("TYPE_BANK"), QStringLiteral("4"));
    EXPECT_EQ(PfValeur("VIR_BIC"), QStringLiteral("GKCCBEBB"));
    EXPECT_EQ(PfValeur("FLG_FRAIS"), QStringLiteral("1"));
    EXPECT_EQ(PfValeur("FRAIS_BIBL"), QStringLiteral("1"));
    EXPECT_EQ(GlobalParams.TYPE_BANK, 4);
    EXPECT_TRUE(GlobalParams.FRAIS_BIBL);
    EXPECT_FALSE(GlobalParams.FLG_FRAIS); // read again at the next start
}

// The provision: off writes "0" twice; on needs an amount; a changed
// book-sale category is kept in every branch.
TEST_F(ParametresFraisTest, ProvisionBranchesAndTheBookSaleCategory)
{
    // When off, the typed 25 is dropped and both rows become "0". When on, " 25 " is stored
    // trimmed as "25". Zero or blanks are refused, and the rows keep the "1" and "40" set at the
    // start of the round.
    const struct
    {
        const char *nom;
        bool provision;
        const char *montant;
        bool refusee;
        const char *flgProvis;
        const char *provFrais;
        // The amount the save hands back for display. It is the text as typed, spaces included,
        // except when the provision is off, where it is "0".
        const char *montantAffiche;
    } cas[] = {
        {"éteinte", false, "25", false, "0", "0", "0"},
        {"avec montant", true, " 25 ", false, "1", "25", " 25 "},
        {"montant zéro", true, "0", true, "1", "40", "0"},
        {"montant vide", true, "  ", true, "1", "40", "  "},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each round starts from a provision that is on with 40, in the rows and in memory. An
        // amount of 40 afterwards therefore shows that nothing was written, as neither 0 nor 25
        // could be mistaken for it.
        PfPose("FLG_PROVIS", "1");
        PfPose("PROV_FRAIS", "40");
        PfPose("LIV_CAT_VT", "0");
        GlobalParams.PROV_FRAIS = 40;
        GlobalParams.LIV_CAT_VT = 0;
        TSaisieParametresFrais s = Saisie();
        s.Provision = c.provision;
        s.Textes[QStringLiteral("PROV_FRAIS")] = QString::fromUtf8(c.montant);
        // Changed in every round, the refused ones included: a refused provision must not hold
        // back the other boxes of the same save.
        s.Textes[QStringLiteral("LIV_CAT_VT")] = QStringLiteral("7");
        s.Modifies.insert(QStringLiteral("LIV_CAT_VT"));
        const TResultatParametresFrais r = EnregistreParametresFrais(*DataModule1->DBItm, s);
        EXPECT_EQ(r.ProvisionRefusee, c.refusee);
        EXPECT_EQ(r.MontantProvision, QString::fromUtf8(c.montantAffiche));
        EXPECT_EQ(PfValeur("FLG_PROVIS"), QLatin1String(c.flgProvis));
        EXPECT_EQ(PfValeur("PROV_FRAIS"), QLatin1String(c.provFrais));
        // Memory must agree with the row, so the expected text is turned into a number: "40" gives
        // 40 after a refusal.
        EXPECT_EQ(GlobalParams.PROV_FRAIS, QByteArray(c.provFrais).toInt());
        EXPECT_EQ(PfValeur("LIV_CAT_VT"), QStringLiteral("7"));
        EXPECT_EQ(GlobalParams.LIV_CAT_VT, 7);
    }
}

// A setting without its row shows its default and gets its row at the save;
// the check boxes' rows too.
TEST_F(ParametresFraisTest, AMissingRowShowsItsDefaultAndIsCreatedOnSave)
{
    // Three kinds of missing row: a text with a default of its own, a text whose default is empty,
    // and a check box.
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM IN ('VIR_COMPTE', 'VIR_CP', 'FRAIS_BIBL')"));
    const TValeursParametresFrais v = LitParametresFrais(*DataModule1->DBItm);
    EXPECT_EQ(v.Valeur(QStringLiteral("VIR_COMPTE")), QStringLiteral("BE"));
    EXPECT_EQ(v.Valeur(QStringLiteral("VIR_CP")), QString());
    // Presents tells a missing row from an empty one, which the value alone cannot do: VIR_CP
    // reads as an empty string either way.
    EXPECT_FALSE(v.Presents.contains(QStringLiteral("VIR_COMPTE")));
    EXPECT_TRUE(v.Presents.contains(QStringLiteral("VIR_BIC")));

    TSaisieParametresFrais s = Saisie();
    s.Textes[QStringLiteral("VIR_CP")] = QStringLiteral("5000");
    s.Modifies.insert(QStringLiteral("VIR_CP"));
    const TResultatParametresFrais r = EnregistreParametresFrais(*DataModule1->DBItm, s);
    // VIR_CP is created because it was changed, FRAIS_BIBL because check boxes are written at
    // every save, here as "0" for an unticked box.
    EXPECT_EQ(r.Crees, (QStringList{"VIR_CP", "FRAIS_BIBL"}));
    EXPECT_EQ(PfValeur("VIR_CP"), QStringLiteral("5000"));
    EXPECT_EQ(PfValeur("FRAIS_BIBL"), QStringLiteral("0"));
    // VIR_COMPTE showed its default "BE" but was not marked changed, so the save makes no row for
    // it.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'VIR_COMPTE'")).toInt(), 0);
    EXPECT_EQ(GlobalParams.VIR_CP, QStringLiteral("5000"));
}

// A user without the fee module writes nothing, memory included.
TEST_F(ParametresFraisTest, WithoutTheRightNothingIsWritten)
{
    TUser u = UtilisateurTousDroits();
    // Only this field of a user with all rights is cleared, which ties the refusal to it. Reading
    // stays possible: Saisie() below runs under the same user.
    u.Autorisation = 0;
    CurrentUser = u;
    GlobalParams.TYPE_BANK = 1;
    TSaisieParametresFrais s = Saisie();
    s.Textes[QStringLiteral("TYPE_BANK")] = QStringLiteral("3");
    s.Modifies.insert(QStringLiteral("TYPE_BANK"));
    EXPECT_THROW(EnregistreParametresFrais(*DataModule1->DBItm, s), EDroitRefuse);
    EXPECT_THROW(EnregistreModeleCourrierFrais(*DataModule1->DBItm, QStringLiteral("FRAISRAP1"),
                                               TContenuModeleFrais(), "{\\rtf1 x}", true),
                 EDroitRefuse);
    EXPECT_EQ(PfValeur("TYPE_BANK"), QStringLiteral("1"));
    EXPECT_EQ(GlobalParams.TYPE_BANK, 1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP1'")).toInt(), 0);
}

// Another workstation's change made since the tab was read refuses the save
// of the same setting or template, naming it, and nothing of the save is
// written; a value the user left alone keeps the other workstation's.
TEST_F(ParametresFraisTest, AnotherWorkstationsChangeMeanwhileIsNeverOverwritten)
{
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'VIR_CP'"));
    // The first three statements touch the very box the user changed: its value differs, its row
    // has appeared, or its row is gone. The fourth touches VIR_BIC while the user changes only
    // TYPE_BANK, so the save goes through.
    const struct
    {
        const char *nom;
        const char *autre; // the other workstation's statement
        const char *code;  // the box the user changed
        const char *refus; // the field named, none when saved
    } cas[] = {
        {"même valeur changée", "UPDATE PARAM SET VALEUR = 'AUTREBIC' WHERE CODE_PARAM = 'VIR_BIC'", "VIR_BIC",
         "BIC Bénificiaire"},
        {"ligne faite entre-temps", "INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('VIR_CP', '1000')", "VIR_CP",
         "Code postal"},
        {"ligne ôtée entre-temps", "DELETE FROM PARAM WHERE CODE_PARAM = 'RAP_LIMDAY'", "RAP_LIMDAY",
         "Date limite paiement"},
        {"autre valeur", "UPDATE PARAM SET VALEUR = 'AUTREBIC' WHERE CODE_PARAM = 'VIR_BIC'", "TYPE_BANK",
         nullptr},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        PfPose("VIR_BIC", "GKCCBEBB");
        PfPose("TYPE_BANK", "1");
        // An earlier round may have created VIR_CP or removed RAP_LIMDAY. PfPose cannot bring back
        // a missing row, hence the delete and insert.
        ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM IN ('VIR_CP', 'RAP_LIMDAY')"));
        ExecSql(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('RAP_LIMDAY', '10')"));
        GlobalParams.TYPE_BANK = 1;
        TSaisieParametresFrais s = Saisie();
        s.Textes[QLatin1String(c.code)] = QStringLiteral("5");
        s.Modifies.insert(QLatin1String(c.code));
        // A second changed box in each refused round, one the other workstation did not touch. It
        // must stay at "1", which shows that the refusal covers the whole save and not just the
        // clashing setting.
        s.Textes[QStringLiteral("TYPE_BANK")] = QStringLiteral("5");
        s.Modifies.insert(QStringLiteral("TYPE_BANK"));
        // This must come after Saisie() and before the save: the values held in s are then older
        // than the row.
        env->Db().Connect(QStringLiteral("autre-poste"))->Execute(QString::fromUtf8(c.autre));
        if (c.refus) {
            // Caught by hand rather than with EXPECT_THROW, because the kind of error and the
            // field named in its message are checked too.
            try {
                EnregistreParametresFrais(*DataModule1->DBItm, s);
                ADD_FAILURE() << "saved";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.refus))) << e.Message().toStdString();
            }
            EXPECT_EQ(PfValeur("TYPE_BANK"), QStringLiteral("1"));
            EXPECT_EQ(GlobalParams.TYPE_BANK, 1);
        } else {
            EnregistreParametresFrais(*DataModule1->DBItm, s);
            EXPECT_EQ(PfValeur("TYPE_BANK"), QStringLiteral("5"));
            // The box still holds the old GKCCBEBB, but it was not marked changed, so the other
            // workstation's value survives.
            EXPECT_EQ(PfValeur("VIR_BIC"), QStringLiteral("AUTREBIC"));
        }
    }

    const QString code = QStringLiteral("FRAISRAP3");
    ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP3'"));
    // Read while there is no row, so the save below believes it has to create one and meets the
    // row inserted in between.
    const TContenuModeleFrais absent = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    env->Db().Connect(QStringLiteral("autre-poste"))
        ->Execute(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, CONTENU, FLG_ADRESSE) VALUES ('FRAISRAP3', "
                                 "'{\\rtf1 autre}', 0)"));
    EXPECT_THROW(EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, absent, "{\\rtf1 moi}", false),
                 EDatabaseError);
    const TContenuModeleFrais lu = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    env->Db().Connect(QStringLiteral("autre-poste"))
        ->Execute(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = '{\\rtf1 autre2}' WHERE CODE_DOC = 'FRAISRAP3'"));
    try {
        EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, lu, "{\\rtf1 moi}", true);
        ADD_FAILURE() << "saved";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Modèle de courrier")));
    }
    const TContenuModeleFrais relu = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    EXPECT_EQ(relu.Contenu, QByteArray("{\\rtf1 autre2}"));
    // The refused save asked for a ticked address box. Still unticked here, it shows that neither
    // the text nor the box was written.
    EXPECT_FALSE(relu.Adresse);
    // The other workstation ticks the address box only: the text is saved,
    // the box kept.
    env->Db().Connect(QStringLiteral("autre-poste"))
        ->Execute(QStringLiteral("UPDATE DOCUMENTS SET FLG_ADRESSE = 1 WHERE CODE_DOC = 'FRAISRAP3'"));
    // The box passed is false, as in relu, so it counts as untouched and the 1 set meanwhile
    // stays. The result is false because the row was updated, not created.
    EXPECT_FALSE(EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, relu, "{\\rtf1 moi}", false));
    const TContenuModeleFrais fin = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    EXPECT_EQ(fin.Contenu, QByteArray("{\\rtf1 moi}"));
    EXPECT_TRUE(fin.Adresse);
}

// A template without its row is created with its code, then updated.
TEST_F(ParametresFraisTest, TemplatesLoadedCreatedAndSaved)
{
    ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP2'"));
    const QString code = QStringLiteral("FRAISRAP2");
    EXPECT_FALSE(LitModeleCourrierFrais(*DataModule1->DBItm, code).Existe);
    EXPECT_TRUE(EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, TContenuModeleFrais(),
                                              "{\\rtf1 Bonjour [Nom]}", true));
    TContenuModeleFrais m = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    EXPECT_TRUE(m.Existe);
    EXPECT_EQ(m.Contenu, QByteArray("{\\rtf1 Bonjour [Nom]}"));
    EXPECT_TRUE(m.Adresse);
    // Here m was read with the box ticked, so passing false is a change by the user and is
    // written. Each save is given the template as last read, since an older reading would be
    // refused.
    EXPECT_FALSE(EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, m, "{\\rtf1 Rappel}", false));
    m = LitModeleCourrierFrais(*DataModule1->DBItm, code);
    EXPECT_EQ(m.Contenu, QByteArray("{\\rtf1 Rappel}"));
    EXPECT_FALSE(m.Adresse);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP2'")).toInt(), 1);
    // A quote in the text is a character like any other.
    EXPECT_FALSE(EnregistreModeleCourrierFrais(*DataModule1->DBItm, code, m, "{\\rtf1 l'école}", false));
    EXPECT_EQ(LitModeleCourrierFrais(*DataModule1->DBItm, code).Contenu, QByteArray("{\\rtf1 l'école}"));
}

// The sample letter's dates by level, and its transfer form's boxes.
TEST_F(ParametresFraisTest, PreviewValuesAndTransferFormBoxes)
{
    const TDateTime today = TDateTime::EncodeDate(2025, 3, 14);
    // Which dates each level's sample must carry: dernier for DateDernierRappel, limite for
    // DateLimitePaiement. A date that does not apply must be absent, not merely empty. Only index
    // 2 has both.
    const struct
    {
        int index;
        bool dernier;
        bool limite;
    } cas[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}, {4, true, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        QHash<QString, QString> v;
        for (const auto &[name, value] : ValeursApercuCourrierFrais(c.index, c.index == 0, today))
            v.insert(name, value);
        EXPECT_EQ(v.contains(QStringLiteral("DateDernierRappel")), c.dernier);
        EXPECT_EQ(v.contains(QStringLiteral("DateLimitePaiement")), c.limite);
        EXPECT_EQ(v.value(QStringLiteral("COORDONNEE")),
                  c.index == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(v.value(QStringLiteral("DateJour")), QStringLiteral("14/03/2025"));
    }

    GlobalParams.VIR_COMPTE = QStringLiteral("BE68539007547034");
    GlobalParams.VIR_BIC = QStringLiteral("GKCC");
    GlobalParams.VIR_CP = QStringLiteral("5000");
    GlobalParams.VIR_LOCALI = QStringLiteral("NAMUR");
    PfVariablesMemoire var;
    VariablesVirementApercuFrais(var, today);
    const QString communication = CommunicationApercuFrais();
    // Stops the test on another length, since the loop below reads characters 1 to 20 by position.
    ASSERT_EQ(communication.size(), 20);
    for (int n = 1; n <= 34; ++n)
        EXPECT_EQ(var.valeurs.value(QStringLiteral("COMMUNICATION%1").arg(n)),
                  n <= 20 ? QString(communication.at(n - 1)) : QStringLiteral(" "))
            << n;
    // The amount is set to the right over ten boxes: six spaces, then 5000, so EURO7 holds the
    // "5".
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(var.valeurs.value(QStringLiteral("EURO%1").arg(n)),
                  QString(QStringLiteral("      5000").at(n - 1)))
            << n;
    // One character a box, counted from 1. The account's 16th is its last, "4"; GKCC has four, so
    // BIC5 is a space; "5000 NAMUR" has its "N" in sixth place, after the postcode and a space.
    EXPECT_EQ(var.valeurs.value(QStringLiteral("CB16")), QStringLiteral("4"));
    EXPECT_EQ(var.valeurs.value(QStringLiteral("BIC5")), QStringLiteral(" "));
    EXPECT_EQ(var.valeurs.value(QStringLiteral("2ADRESSE6")), QStringLiteral("N"));
    // Both are "0" although the day passed in is the 14th: unlike DateJour, these boxes do not
    // show that date.
    EXPECT_EQ(var.valeurs.value(QStringLiteral("DATE1")) + var.valeurs.value(QStringLiteral("DATE6")),
              QStringLiteral("00"));
    EXPECT_EQ(var.valeurs.value(QStringLiteral("DateJour")), QStringLiteral("14/03/2025"));
    EXPECT_TRUE(var.valeurs.contains(QStringLiteral("NomEcole")));
}

// Labels clash upper-cased and trimmed; an edited category keeps its own;
// a fee of any year holds its category.
TEST_F(ParametresFraisTest, CategoryDuplicatesAndUse)
{
    int voyages = 0, sorties = 0;
    {
        TCategoriesFrais categories;
        for (const char *libelle : {"Voyages", "Sorties"}) {
            auto *c = new TCategorieFrais;
            c->LIBELLE = QString::fromUtf8(libelle);
            categories.Add(c);
        }
        ASSERT_TRUE(categories.Save());
        voyages = categories.GetItem(0)->Id;
        sorties = categories.GetItem(1)->Id;
    }
    // A new list, so the labels compared are those saved above. The two pointers belong to it and
    // are used only while it lives.
    TCategoriesFrais categories;
    const TCategorieFrais *v = categories.FindById(voyages);
    const TCategorieFrais *s = categories.FindById(sorties);
    // " voyages " becomes VOYAGES and clashes, unless the category being edited is that one.
    // Editing Sorties into "voyages" clashes as well. "Voyage" does not, as whole labels are
    // compared. A null editee stands for a new category.
    const struct
    {
        const char *libelle;
        const TCategorieFrais *editee;
        bool double_;
    } cas[] = {
        {" voyages ", nullptr, true}, {"VOYAGES", v, false}, {"voyages", s, true},
        {"Voyage", nullptr, false},   {"Sorties", v, true},  {"sorties  ", s, false},
    };
    for (const auto &c : cas)
        EXPECT_EQ(CategorieEnDouble(categories, QString::fromUtf8(c.libelle), c.editee), c.double_)
            << c.libelle;

    {
        // The fee is put in 2019 to show that use is looked up without regard to the year. Voyages
        // has no fee at all and must come out as unused.
        TAllFrais anciens(2019);
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Excursion");
        f->ANNEE_SCOLAIRE = 2019;
        f->CATEGORIE_ID = sorties;
        anciens.Add(f);
        ASSERT_TRUE(anciens.Save());
    }
    EXPECT_TRUE(CategorieUtilisee(*DataModule1->DBItm, sorties));
    EXPECT_FALSE(CategorieUtilisee(*DataModule1->DBItm, voyages));
}

} // namespace
