/*
 * Checks the rules that fill in a user's rights and the comparison of version numbers. The account
 * rule reads the school's accounts from GlobalParams, which each case sets before handing its rows
 * to ExpectAccountRights. The finance rule is tested twice, first on plain lists of codes, then
 * through the UTILISATEUR table of a test database. The version comparison needs no state at all.
 */
#include <gtest/gtest.h>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {
struct AccountCase
{
    const char *userAccount;
    bool frais, repas, garderie;
};

// Expects GlobalParams to be set already. Each row gets a fresh user and names its account on
// failure, quoted so that blanks show.
void ExpectAccountRights(std::initializer_list<AccountCase> cases)
{
    for (const AccountCase &c : cases) {
        TUser user;
        // Rights of a previous login must never survive.
        user.CompteFraisUtilisateur = user.CompteRepasUtilisateur = user.CompteGarderieUtilisateur = true;
        user.NumCompte = QString::fromUtf8(c.userAccount);
        ApplyAccountRule(user);
        EXPECT_EQ(user.CompteFraisUtilisateur, c.frais) << "'" << c.userAccount << "'";
        EXPECT_EQ(user.CompteRepasUtilisateur, c.repas) << "'" << c.userAccount << "'";
        EXPECT_EQ(user.CompteGarderieUtilisateur, c.garderie) << "'" << c.userAccount << "'";
    }
}

// Resets GlobalParams before and after each case, so no case depends on what ran earlier or leaves
// its accounts to later tests.
class AccountRule : public ::testing::Test
{
protected:
    AccountRule() { GlobalParams = TQuioGlobalParams(); }
    ~AccountRule() override { GlobalParams = TQuioGlobalParams(); }
};
} // namespace

TEST_F(AccountRule, WithoutLimitationEveryUserHasTheThreeAccounts)
{
    // With the limit off, even an account that matches nothing keeps all three rights.
    GlobalParams.FLG_LIMITA = false;
    GlobalParams.VIR_COMPTE = QStringLiteral("BE12 3456 7890 1234");
    ExpectAccountRights({{"", true, true, true}, {"BE00 0000 0000 0000", true, true, true}});
}

TEST_F(AccountRule, TheUsersOwnAccountChoosesOneRight)
{
    GlobalParams.FLG_LIMITA = true;
    // Case, spaces and tabs are ignored on both sides, so "be12345678901234" matches this padded
    // value. Hyphens are not ignored, and a blank account gets no right.
    GlobalParams.VIR_COMPTE = QStringLiteral(" BE12 3456 7890 1234 ");
    GlobalParams.REPA_COMPT = QStringLiteral("be98765432109876");
    GlobalParams.CompteGarderie = QStringLiteral("BE55 5555 5555 5555");
    ExpectAccountRights({
        {"be12345678901234", true, false, false},
        {"\tBE12 3456 7890 1234  ", true, false, false},
        {"BE98 7654 3210 9876", false, true, false},
        {"BE55 5555 5555 5555", false, false, true},
        {"BE12-3456-7890-1234", false, false, false},
        {"BE00 0000 0000 0000", false, false, false},
        {"", false, false, false},
        {"   ", false, false, false},
    });
}

TEST_F(AccountRule, FirstMatchWinsAndEmptySchoolAccountsMatchNothing)
{
    // All three school accounts are equal once spaces are dropped, yet only the first right,
    // frais, is given.
    GlobalParams.FLG_LIMITA = true;
    GlobalParams.VIR_COMPTE = QStringLiteral("BE11 1111 1111 1111");
    GlobalParams.REPA_COMPT = QStringLiteral("BE11111111111111");
    GlobalParams.CompteGarderie = QStringLiteral("BE11111111111111");
    ExpectAccountRights({{"BE11111111111111", true, false, false}});

    // An empty user account equals these empty school accounts as text, but must still give no
    // right.
    GlobalParams.VIR_COMPTE.clear();
    GlobalParams.REPA_COMPT.clear();
    GlobalParams.CompteGarderie.clear();
    ExpectAccountRights({{"", false, false, false}, {"BE11111111111111", false, false, false}});
}

TEST(FinanceRule, NoFinanceUserMeansEveryoneElseExactCode)
{
    struct Case
    {
        QStringList codes;
        const char *user;
        bool right;
    };
    // An empty list gives the right to everyone. Otherwise the code must match exactly: neither
    // "compta" nor "COMPTA " with a trailing space is "COMPTA".
    const Case cases[] = {
        {{}, "ANYONE", true},
        {{}, "", true},
        {{"COMPTA"}, "COMPTA", true},
        {{"COMPTA"}, "compta", false},
        {{"COMPTA"}, "COMPTA ", false},
        {{"COMPTA", "DIR"}, "DIR", true},
        {{"COMPTA", "DIR"}, "SECR", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HasFinanceRight(c.codes, QString::fromUtf8(c.user)), c.right)
            << c.codes.join(u',').toStdString() << " / " << c.user;
}

TEST(FinanceRule, ReadsTheUsersFlaggedInTheDatabase)
{
    RegisterCoreSchema();
    TestDataModule env;
    TUser user;
    user.NomUtilisateur = QStringLiteral("SECR");
    ApplyFinanceRule(user);
    EXPECT_TRUE(user.DroitFinance); // nobody flagged yet

    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, FLG_FINANCE) VALUES "
                                               "('COMPTA', 1), ('SECR', 0), ('DIR', NULL), ('ECO', 1)"));
    // Sorted here so the check doesn't depend on the order of the rows. Both 0 and NULL count as
    // not flagged.
    QStringList codes = ReadFinanceUserCodes();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"COMPTA", "ECO"}));
    ApplyFinanceRule(user);
    EXPECT_FALSE(user.DroitFinance);
    user.NomUtilisateur = QStringLiteral("ECO");
    ApplyFinanceRule(user);
    EXPECT_TRUE(user.DroitFinance);
}

TEST(VersionAtLeast, ComparesNumberByNumber)
{
    struct Case
    {
        const char *have, *need;
        bool atLeast;
    };
    const Case cases[] = {
        {"1.10.0.0", "1.6.0.0", true},  {"1.6.0.0", "1.6.0.0", true},  {"1.5.9.9", "1.6.0.0", false},
        {"1.9.6.10", "1.9.7.0", false}, {"1.9.7.1", "1.9.7.0", true},  {"2.0.0.0", "1.9.7.0", true},
        {"1.9.7", "1.9.7.0", true},     {"1.9", "1.9.1.0", false},     {"1.9.1.0.1", "1.9.1.0", true},
        {"", "1.6.0.0", false},         {"1.x.0.0", "1.6.0.0", false}, {"1..0.0", "1.0.0.0", false},
        {"-2.0.0.0", "1.0.0.0", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionAtLeast(QString::fromUtf8(c.have), QString::fromUtf8(c.need)), c.atLeast)
            << c.have << " >= " << c.need;
}
