// The four meal letter templates: the chooser's entries, the fields each
// offers, their rows read, saved and made, and the sample letter's values
// and transfer-form boxes.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/ReportVariables.h"
#include "documents/DocumentsSchema.h"
#include "meals/ParamRepas.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

namespace {

// Stands in for a report and keeps the variables by name, so that a test can look them up. A name
// set twice keeps its last value.
class MrVariablesMemoire : public TReportVariables
{
public:
    void SetVariable(const QString &name, const QString &value) override { valeurs.insert(name, value); }
    QHash<QString, QString> valeurs;
};

class ModelesRepasTest : public ::testing::Test
{
protected:
    ModelesRepasTest()
    {
        RegisterDocumentsSchema();
        // Built only once the documents schema is registered, hence the pointer. GlobalParams is
        // copied after that, and the destructor puts it back while the data module still exists.
        env = std::make_unique<TestDataModule>();
        saved = GlobalParams;
    }
    ~ModelesRepasTest() override { GlobalParams = saved; }

    TQuioGlobalParams saved;
    std::unique_ptr<TestDataModule> env;
};

TEST_F(ModelesRepasTest, EntriesAndFieldsPerTemplate)
{
    QStringList codes;
    for (const TModeleLettreRepas &m : ModelesLettreRepas(false))
        codes << QLatin1String(m.Code);
    EXPECT_EQ(codes, (QStringList{"APP_REPAS", "RAP_REPAS", "REPA_PERSO"}));
    const QList<TModeleLettreRepas> quatre = ModelesLettreRepas(true);
    // An ASSERT, because the lines below read index 3 and must not run on a shorter list. The
    // fourth template comes last and only when the argument is true.
    ASSERT_EQ(quatre.size(), 4);
    EXPECT_STREQ(quatre.at(3).Code, "APP_REPAS2");
    EXPECT_EQ(QString::fromUtf8(quatre.at(3).Libelle),
              QStringLiteral("Approvisionnement des repas au fondamental"));

    for (const char *code : {"APP_REPAS", "RAP_REPAS", "APP_REPAS2"}) {
        SCOPED_TRACE(code);
        const auto champs = ChampsLettreRepas(QLatin1String(code));
        // These three templates offer the same number of fields; the size must be certain before
        // index 14, the last one, is read.
        ASSERT_EQ(champs.size(), 15);
        EXPECT_EQ(champs.at(2), (QPair<QString, QString>{"Nom responsable", "[NomResponsable]"}));
        EXPECT_EQ(champs.at(14), (QPair<QString, QString>{"Solde repas", "[SoldeRepas]"}));
    }
    // This template has its own list of 11 fields, without those of a responsible person.
    const auto personnel = ChampsLettreRepas(QStringLiteral("REPA_PERSO"));
    QStringList libelles;
    for (const auto &c : personnel)
        libelles << c.first;
    EXPECT_EQ(libelles, (QStringList{"Nom", "Prénom", "Adresse", "Code Postal", "Localité",
                                     "Communication structurée", "N° Compte bancaire école", "Date du jour",
                                     "Découvert autorisé", "Seuil d'alerte", "Solde repas"}));
}

// A template read, saved with its address flag, a missing row made with its
// code; another workstation's change meanwhile refuses the save.
TEST_F(ModelesRepasTest, TemplatesReadSavedAndMade)
{
    ExecSql(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = '{\\rtf1 Bonjour [Nom]}', FLG_ADRESSE = 1 "
                           "WHERE CODE_DOC = 'RAP_REPAS'"));
    TContenuLettreRepas m = LitLettreRepas(*DataModule1->DBItm, QStringLiteral("RAP_REPAS"));
    ASSERT_TRUE(m.Existe);
    EXPECT_EQ(m.Contenu, QByteArray("{\\rtf1 Bonjour [Nom]}"));
    EXPECT_TRUE(m.Adresse);
    // False means that an existing row was updated; true, further down, that a row had to be made.
    // The apostrophe in the new text checks that a quote reaches the table intact.
    EXPECT_FALSE(EnregistreLettreRepas(*DataModule1->DBItm, QStringLiteral("RAP_REPAS"), m,
                                       "{\\rtf1 l'école}", false));
    // Read again because m still holds the row as it was before the save.
    m = LitLettreRepas(*DataModule1->DBItm, QStringLiteral("RAP_REPAS"));
    EXPECT_EQ(m.Contenu, QByteArray("{\\rtf1 l'école}"));
    EXPECT_FALSE(m.Adresse);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = 'RAP_REPAS'")).toInt(),
        0);

    ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'APP_REPAS2'"));
    const TContenuLettreRepas absent = LitLettreRepas(*DataModule1->DBItm, QStringLiteral("APP_REPAS2"));
    EXPECT_FALSE(absent.Existe);
    EXPECT_TRUE(absent.Contenu.isEmpty());
    // The absent result of the read is passed back as it is: its Existe flag is false, and the
    // save then creates the row, with the template's label as DESCRIPTION.
    EXPECT_TRUE(EnregistreLettreRepas(*DataModule1->DBItm, QStringLiteral("APP_REPAS2"), absent,
                                      "{\\rtf1 Fond}", true));
    const TContenuLettreRepas fait = LitLettreRepas(*DataModule1->DBItm, QStringLiteral("APP_REPAS2"));
    EXPECT_TRUE(fait.Existe);
    EXPECT_TRUE(fait.Adresse);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DESCRIPTION FROM DOCUMENTS WHERE CODE_DOC = 'APP_REPAS2'"))
                  .toString(),
              QStringLiteral("Approvisionnement des repas au fondamental"));

    // Writes through a second connection, after fait was read and before it is saved, so fait no
    // longer matches the stored row.
    env->Db()
        .Connect(QStringLiteral("autre-poste"))
        ->Execute(
            QStringLiteral("UPDATE DOCUMENTS SET CONTENU = '{\\rtf1 autre}' WHERE CODE_DOC = 'APP_REPAS2'"));
    try {
        EnregistreLettreRepas(*DataModule1->DBItm, QStringLiteral("APP_REPAS2"), fait, "{\\rtf1 moi}", true);
        ADD_FAILURE() << "saved";
    } catch (const EDatabaseError &e) {
        // The save must fail as a changed row and name the letter in its message. The other
        // workstation's text stays in place.
        EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Lettre type")));
    }
    EXPECT_EQ(LitLettreRepas(*DataModule1->DBItm, QStringLiteral("APP_REPAS2")).Contenu,
              QByteArray("{\\rtf1 autre}"));
}

// The sample pupil's values, and each box of the transfer form one
// character of its setting, blanks past its end, a longer value cut.
TEST_F(ModelesRepasTest, PreviewValuesAndBoxWidths)
{
    const TDateTime today = TDateTime::EncodeDate(2025, 3, 14);
    GlobalParams.REPA_COMPT = QStringLiteral("BE685390075470");
    GlobalParams.REPA_BIC = QStringLiteral("GKCCBEBB");
    // Longer than its 26 boxes on purpose: the cut falls after the C of CENTRE. The account number
    // has 14 characters for 16 boxes and shows the opposite case, two blanks at the end.
    GlobalParams.REPA_ECOLE = QStringLiteral("ECOLE COMMUNALE DU GRAND CENTRE");
    GlobalParams.REPA_ADRES = QStringLiteral("RUE HAUTE 1");
    GlobalParams.REPA_CP = QStringLiteral("5000");
    GlobalParams.REPA_LOCAL = QStringLiteral("NAMUR");
    GlobalParams.REPA_LIMIT = -7.5;
    GlobalParams.REPA_ALERT = 5;

    // The flag changes only COORDONNEE among the values checked here. The others must come out the
    // same in both passes.
    for (bool adresse : {true, false}) {
        QHash<QString, QString> v;
        const auto valeurs = ValeursApercuLettreRepas(adresse, today);
        // Checked on the list itself, since the hash filled below loses the order.
        EXPECT_EQ(valeurs.first().first, QStringLiteral("COORDONNEE"));
        for (const auto &[name, value] : valeurs)
            v.insert(name, value);
        EXPECT_EQ(v.value(QStringLiteral("COORDONNEE")), adresse ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(v.value(QStringLiteral("Classe")), QStringLiteral("2B"));
        // The sample pupil's school year is fixed and doesn't follow today, unlike DateJour.
        EXPECT_EQ(v.value(QStringLiteral("AnneeScolaire")), QStringLiteral("2016-2017"));
        EXPECT_EQ(v.value(QStringLiteral("CommunicationStructuree")), QStringLiteral("+++265/7270/19105+++"));
        EXPECT_EQ(v.value(QStringLiteral("CompteBancaireEcole")), QStringLiteral("BE685390075470"));
        // Amounts use a decimal comma and drop useless zeros: -7.5 gives "-7,5 €" and 5 gives "5
        // €".
        EXPECT_EQ(v.value(QStringLiteral("DecouvertAutorise")), QStringLiteral("-7,5 €"));
        EXPECT_EQ(v.value(QStringLiteral("SeuilAlerte")), QStringLiteral("5 €"));
        EXPECT_EQ(v.value(QStringLiteral("SoldeRepas")), QStringLiteral("-10 €"));
        EXPECT_EQ(v.value(QStringLiteral("DateJour")), QStringLiteral("14/03/2025"));
        EXPECT_EQ(MonsieurOuMadameRepas(v.value(QStringLiteral("Sexe")), v.value(QStringLiteral("IsMajeur"))),
                  QStringLiteral("Mademoiselle"));
    }
    EXPECT_EQ(MonsieurOuMadameRepas(QStringLiteral("M"), QStringLiteral("1")), QStringLiteral("Monsieur"));
    EXPECT_EQ(MonsieurOuMadameRepas(QStringLiteral("F"), QStringLiteral("0")),
              QStringLiteral("Monsieur ou Madame"));

    MrVariablesMemoire var;
    VariablesVirementApercuRepas(var, today);
    // Reads the boxes prefixe1 to prefixe followed by largeur and joins them into one text. It
    // uses EXPECT because ASSERT can't be used in a function that returns a value.
    const auto boites = [&](const char *prefixe, int largeur) {
        QString s;
        for (int n = 1; n <= largeur; ++n) {
            const QString nom = QLatin1String(prefixe) + QString::number(n);
            EXPECT_TRUE(var.valeurs.contains(nom)) << nom.toStdString();
            // A box past the end of the text must hold one blank, not an empty string.
            EXPECT_EQ(var.valeurs.value(nom).size(), 1) << nom.toStdString();
            s += var.valeurs.value(nom);
        }
        // The row of boxes must stop at its width: for CB, box 16 exists and CB17 doesn't.
        EXPECT_FALSE(var.valeurs.contains(QLatin1String(prefixe) + QString::number(largeur + 1))) << prefixe;
        return s;
    };
    EXPECT_EQ(boites("CB", 16), QStringLiteral("BE685390075470  "));
    EXPECT_EQ(boites("BIC", 8), QStringLiteral("GKCCBEBB"));
    EXPECT_EQ(boites("NOM", 26), QStringLiteral("ECOLE COMMUNALE DU GRAND C"));
    EXPECT_EQ(boites("1ADRESSE", 26), QStringLiteral("RUE HAUTE 1").leftJustified(26));
    // The second address line joins the postal code and the town with one space.
    EXPECT_EQ(boites("2ADRESSE", 26), QStringLiteral("5000 NAMUR").leftJustified(26));
    EXPECT_EQ(boites("COMMUNICATION", 34), QStringLiteral("+++265/7270/19105+++").leftJustified(34));
    // The date boxes hold a fixed sample date, although today is 14 March 2025; only DateJour
    // follows the argument. The amount boxes exist but stay blank.
    EXPECT_EQ(boites("DATE", 6), QStringLiteral("010120"));
    EXPECT_EQ(boites("EURO", 10), QString(10, u' '));
    EXPECT_EQ(var.valeurs.value(QStringLiteral("DateJour")), QStringLiteral("14/03/2025"));
    // Only the presence of these two names is checked, not their values.
    EXPECT_TRUE(var.valeurs.contains(QStringLiteral("NomEcole")));
    EXPECT_TRUE(var.valeurs.contains(QStringLiteral("TelephoneEcole")));
}

} // namespace
