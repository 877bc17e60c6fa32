// The conditioned write of values a user edited: which row states let it
// through, refuse it (naming the fields) or leave it with nothing to do.
#include <gtest/gtest.h>

#include "core/Database.h"
#include "core/MajConditionnee.h"
#include "core/tests/CoreTestTables.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDateTime>
#include <optional>

namespace {

// Midnight of day d in March 2024, so Jour(7) is the same instant as the stored text '2024-03-07
// 00:00:00'.
QVariant Jour(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(0, 0));
}

// Reads the article with id 1 back as one string, its fields joined by a bar and NULL spelled out.
// NULL and empty text therefore stay apart: a NULL name gives null|null|null, an empty one gives
// |null|null. The expected rows in the tables use the same spelling.
QString Ligne()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, QUANTITE, DATE_MAJ FROM ARTICLE WHERE ARTICLE_ID = 1"));
    q.Open();
    // An absent row gets its own word, as a row of NULLs is a different outcome.
    if (q.IsEmpty())
        return QStringLiteral("<aucune>");
    QStringList v;
    for (int i = 0; i < 3; ++i) {
        TField &f = q.Fields(i);
        v << (f.IsNull() ? QStringLiteral("null")
                         : i == 2 ? f.AsDateTime().ToDate().toString(Qt::ISODate) : f.AsString());
    }
    return v.join(QLatin1Char('|'));
}

} // namespace

// Each case stores a row, passes MajConditionnee what the user saw and what he typed, then
// compares the outcome, the fields named and the row left behind. For a field the user changed,
// the stored value may equal the one shown or already equal the one typed; anything else refuses
// the whole write.
TEST(MajConditionnee, WritesOnlyOverTheValuesShownNullSafely)
{
    RegisterCoreTestTables();
    TestDataModule env;
    struct Cas
    {
        const char *libelle;
        const char *ligne; // the row as stored when the write runs; nullptr: none
        // In order: column, caption, value shown, value to write and, for flags, the way to
        // compare. The caption is what a refusal names, so it is filled in for the fields expected
        // to be refused and left empty elsewhere.
        QList<TColonneAffichee> colonnes;
        std::optional<TMajConditionnee> resultat; // none: refused
        QString refus;                             // the fields named
        QString apres;
    };
    const QString nom = QStringLiteral("NOM"), qte = QStringLiteral("QUANTITE"), date = QStringLiteral("DATE_MAJ");
    // Compared as a flag, a stored ' 1' counts as on, and the value written has one form: true
    // goes in as 1 and false as 0.
    const TComparaison drapeau = TComparaison::Drapeau;
    // In "same text set elsewhere" the name was shown as x, typed as z and is stored as z: that is
    // no conflict, and the quantity still goes from 1 to 2. In "another field changed elsewhere is
    // kept" the name was shown and typed as x, so the stored y is neither compared nor
    // overwritten. A NULL integer shown as 0 and a date stored without its midnight both count as
    // the value shown.
    const Cas cas[] = {
        {"NULL shown empty", "NULL, NULL, NULL", {{nom, {}, QString(), QStringLiteral("a")}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("a|null|null")},
        {"empty text shown empty", "'', NULL, NULL", {{nom, {}, QString(), QStringLiteral("a")}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("a|null|null")},
        {"emptied is NULL", "'x', NULL, NULL", {{nom, {}, QStringLiteral("x"), QString()}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("null|null|null")},
        {"text changed elsewhere", "'y', NULL, NULL", {{nom, QStringLiteral("Nom"), QStringLiteral("x"), QStringLiteral("z")}},
         std::nullopt, QStringLiteral("Nom"), QStringLiteral("y|null|null")},
        {"same text set elsewhere", "'z', 1, NULL",
         {{nom, {}, QStringLiteral("x"), QStringLiteral("z")}, {qte, {}, 1, 2}}, TMajConditionnee::Ecrite, {},
         QStringLiteral("z|2|null")},
        {"NULL integer shown 0", "NULL, NULL, NULL", {{qte, {}, 0, 5}}, TMajConditionnee::Ecrite, {},
         QStringLiteral("null|5|null")},
        {"integer changed elsewhere", "NULL, 3, NULL", {{qte, QStringLiteral("Quantité"), 2, 5}}, std::nullopt,
         QStringLiteral("Quantité"), QStringLiteral("null|3|null")},
        {"NULL date shown none", "NULL, NULL, NULL", {{date, {}, QVariant(), Jour(7)}}, TMajConditionnee::Ecrite,
         {}, QStringLiteral("null|null|2024-03-07")},
        {"date as shown", "NULL, NULL, '2024-03-07 00:00:00'", {{date, {}, Jour(7), Jour(8)}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("null|null|2024-03-08")},
        {"date changed elsewhere", "NULL, NULL, '2024-03-09 00:00:00'",
         {{date, QStringLiteral("Date"), Jour(7), Jour(8)}}, std::nullopt, QStringLiteral("Date"),
         QStringLiteral("null|null|2024-03-09")},
        {"date stored without its time", "NULL, 1, '2024-03-07'",
         {{date, {}, Jour(7), Jour(8)}, {qte, {}, 1, 2}}, TMajConditionnee::Ecrite, {},
         QStringLiteral("null|2|2024-03-08")},
        {"date stored without its time changed elsewhere", "NULL, NULL, '2024-03-09'",
         {{date, QStringLiteral("Date"), Jour(7), Jour(8)}}, std::nullopt, QStringLiteral("Date"),
         QStringLiteral("null|null|2024-03-09")},
        {"two fields refused together", "'y', 3, NULL",
         {{nom, QStringLiteral("Nom"), QStringLiteral("x"), QStringLiteral("z")},
          {qte, QStringLiteral("Quantité"), 2, 5}},
         std::nullopt, QStringLiteral("Nom, Quantité"), QStringLiteral("y|3|null")},
        {"another field changed elsewhere is kept", "'y', 1, NULL",
         {{nom, {}, QStringLiteral("x"), QStringLiteral("x")}, {qte, {}, 1, 2}}, TMajConditionnee::Ecrite, {},
         QStringLiteral("y|2|null")},
        {"nothing changed by the user", "'y', 1, NULL", {{nom, {}, QStringLiteral("x"), QStringLiteral("x")}},
         TMajConditionnee::RienAEcrire, {}, QStringLiteral("y|1|null")},
        {"no row", nullptr, {{nom, {}, QString(), QStringLiteral("a")}}, TMajConditionnee::LigneAbsente, {},
         QStringLiteral("<aucune>")},
        // A text flag: "0", NULL and empty are all off.
        {"flag NULL shown off", "NULL, NULL, NULL", {{nom, {}, QStringLiteral("0"), true, drapeau}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("1|null|null")},
        {"flag '0' shown NULL", "'0', NULL, NULL", {{nom, {}, QVariant(), QStringLiteral("1"), drapeau}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("1|null|null")},
        {"flag cleared is '0'", "' 1', NULL, NULL", {{nom, {}, true, false, drapeau}}, TMajConditionnee::Ecrite, {},
         QStringLiteral("0|null|null")},
        {"flag off shown NULL and left off", "'', NULL, NULL", {{nom, {}, QVariant(), QStringLiteral("0"), drapeau}},
         TMajConditionnee::RienAEcrire, {}, QStringLiteral("|null|null")},
        {"flag set elsewhere too", "'1', NULL, NULL", {{nom, {}, QStringLiteral("0"), true, drapeau}},
         TMajConditionnee::Ecrite, {}, QStringLiteral("1|null|null")},
        {"flag beside a field changed elsewhere", "NULL, 3, NULL",
         {{nom, {}, false, true, drapeau}, {qte, QStringLiteral("Quantité"), 2, 5}}, std::nullopt,
         QStringLiteral("Quantité"), QStringLiteral("null|3|null")},
    };
    for (const Cas &c : cas) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE"));
        // ligne is pasted in as SQL, which lets a case store NULL, quoted text or a bare date, in
        // the order NOM, QUANTITE, DATE_MAJ. With a null pointer nothing is inserted and the write
        // meets an empty table.
        if (c.ligne)
            DataModule1->DBItm->Execute(
                QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE, DATE_MAJ) VALUES (1, %1)")
                    .arg(QLatin1String(c.ligne)));
        // Stays empty when the call throws, since the assignment is then not reached; that is how
        // a refusal compares equal to std::nullopt below.
        std::optional<TMajConditionnee> resultat;
        QString refus;
        try {
            resultat = MajConditionnee(QStringLiteral("ARTICLE"), {{QStringLiteral("ARTICLE_ID"), 1}}, c.colonnes);
        } catch (const EDatabaseError &e) {
            // A refusal has to be of the kind RowChanged, otherwise a plain SQL error would pass
            // for one in the cases that expect no result.
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged) << c.libelle;
            refus = e.Message();
        }
        EXPECT_EQ(resultat, c.resultat) << c.libelle << ": " << refus.toStdString();
        // With its parentheses the list must match whole: (Quantité) in the case of the flag
        // beside a changed field shows that the flag, which had no conflict, is not named.
        if (!c.refus.isEmpty())
            EXPECT_TRUE(refus.contains(QStringLiteral("(") + c.refus + QStringLiteral(")")))
                << c.libelle << ": " << refus.toStdString();
        // Checked after refusals too, where the row must be as it was stored: a flag that could
        // have been set alone stays NULL when the quantity beside it is refused.
        EXPECT_EQ(Ligne(), c.apres) << c.libelle;
    }
}

// The update stamp goes only with a change of the user's.
TEST(MajConditionnee, StampsOnlyAlongWithAChange)
{
    RegisterCoreTestTables();
    TestDataModule env;
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (1, 'x')"));
    const QList<std::pair<QString, QVariant>> cle{{QStringLiteral("ARTICLE_ID"), 1}};
    // The stamp comes as a separate argument and carries no shown value to compare with.
    const QList<std::pair<QString, QVariant>> estampille{{QStringLiteral("DATE_MAJ"), Jour(7)}};
    // Shown x and typed x is no change, so the stamp alone does not cause a write and DATE_MAJ
    // stays NULL.
    EXPECT_EQ(MajConditionnee(QStringLiteral("ARTICLE"), cle,
                              {{QStringLiteral("NOM"), {}, QStringLiteral("x"), QStringLiteral("x")}}, estampille),
              TMajConditionnee::RienAEcrire);
    EXPECT_EQ(Ligne(), QStringLiteral("x|null|null"));
    EXPECT_EQ(MajConditionnee(QStringLiteral("ARTICLE"), cle,
                              {{QStringLiteral("NOM"), {}, QStringLiteral("x"), QStringLiteral("y")}}, estampille),
              TMajConditionnee::Ecrite);
    EXPECT_EQ(Ligne(), QStringLiteral("y|null|2024-03-07"));
}

// A row that may not be there yet: made once, by whichever workstation is
// first, and written over what the other one put in it meanwhile.
TEST(MajConditionnee, MakesAMissingRowOnceAndWritesOverWhatWasShown)
{
    RegisterCoreTestTables();
    TestDataModule env;
    struct Cas
    {
        const char *libelle;
        const char *ligne; // the row when the write runs, made by another workstation; nullptr: none
        // What the user saw in NOM; an invalid QVariant goes with a row that was not there yet.
        QVariant affiche;
        std::optional<TMajConditionnee> resultat; // none: refused
        QString apres;
    };
    // With nothing shown, the row is added if absent; if another workstation made it, its name
    // must be blank or already the typed a, and the 4 stored beside that a is kept. A value shown
    // with no row behind it is refused, so a row removed elsewhere is not brought back.
    const Cas cas[] = {
        {"no row yet", nullptr, QVariant(), TMajConditionnee::Ecrite, QStringLiteral("a|null|null")},
        {"made blank elsewhere", "NULL, NULL, NULL", QVariant(), TMajConditionnee::Ecrite,
         QStringLiteral("a|null|null")},
        {"made elsewhere with another value", "'y', NULL, NULL", QVariant(), std::nullopt,
         QStringLiteral("y|null|null")},
        {"made elsewhere with the same value", "'a', 4, NULL", QVariant(), TMajConditionnee::Ecrite,
         QStringLiteral("a|4|null")},
        {"removed elsewhere after it was shown", nullptr, QStringLiteral("x"), std::nullopt,
         QStringLiteral("<aucune>")},
        {"there as shown", "'x', NULL, NULL", QStringLiteral("x"), TMajConditionnee::Ecrite,
         QStringLiteral("a|null|null")},
    };
    for (const Cas &c : cas) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE"));
        if (c.ligne)
            DataModule1->DBItm->Execute(
                QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE, DATE_MAJ) VALUES (1, %1)")
                    .arg(QLatin1String(c.ligne)));
        std::optional<TMajConditionnee> resultat;
        QString refus;
        try {
            resultat = MajConditionneeOuAjout(QStringLiteral("ARTICLE"), {{QStringLiteral("ARTICLE_ID"), 1}},
                                              {{QStringLiteral("NOM"), QStringLiteral("Nom"), c.affiche,
                                                QStringLiteral("a")}});
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged) << c.libelle;
            refus = e.Message();
        }
        EXPECT_EQ(resultat, c.resultat) << c.libelle << ": " << refus.toStdString();
        if (!c.resultat)
            EXPECT_TRUE(refus.contains(QStringLiteral("(Nom)"))) << c.libelle << ": " << refus.toStdString();
        EXPECT_EQ(Ligne(), c.apres) << c.libelle;
        TQueryInternal n;
        n.SetRequestLive(false);
        n.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ARTICLE"));
        n.Open();
        // Ligne() reads a single record of id 1, so the count is what would reveal a second row
        // made by the write.
        EXPECT_EQ(n.Fields(0).AsInteger(), c.apres == QStringLiteral("<aucune>") ? 0 : 1) << c.libelle;
    }
}
