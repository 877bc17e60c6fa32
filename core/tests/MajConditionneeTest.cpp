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

QVariant Jour(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(0, 0));
}

QString Ligne()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, QUANTITE, DATE_MAJ FROM ARTICLE WHERE ARTICLE_ID = 1"));
    q.Open();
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

TEST(MajConditionnee, WritesOnlyOverTheValuesShownNullSafely)
{
    RegisterCoreTestTables();
    TestDataModule env;
    struct Cas
    {
        const char *libelle;
        const char *ligne; // the row as stored when the write runs; nullptr: none
        QList<TColonneAffichee> colonnes;
        std::optional<TMajConditionnee> resultat; // none: refused
        QString refus;                             // the fields named
        QString apres;
    };
    const QString nom = QStringLiteral("NOM"), qte = QStringLiteral("QUANTITE"), date = QStringLiteral("DATE_MAJ");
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
            resultat = MajConditionnee(QStringLiteral("ARTICLE"), {{QStringLiteral("ARTICLE_ID"), 1}}, c.colonnes);
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged) << c.libelle;
            refus = e.Message();
        }
        EXPECT_EQ(resultat, c.resultat) << c.libelle << ": " << refus.toStdString();
        if (!c.refus.isEmpty())
            EXPECT_TRUE(refus.contains(QStringLiteral("(") + c.refus + QStringLiteral(")")))
                << c.libelle << ": " << refus.toStdString();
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
    const QList<std::pair<QString, QVariant>> estampille{{QStringLiteral("DATE_MAJ"), Jour(7)}};
    EXPECT_EQ(MajConditionnee(QStringLiteral("ARTICLE"), cle,
                              {{QStringLiteral("NOM"), {}, QStringLiteral("x"), QStringLiteral("x")}}, estampille),
              TMajConditionnee::RienAEcrire);
    EXPECT_EQ(Ligne(), QStringLiteral("x|null|null"));
    EXPECT_EQ(MajConditionnee(QStringLiteral("ARTICLE"), cle,
                              {{QStringLiteral("NOM"), {}, QStringLiteral("x"), QStringLiteral("y")}}, estampille),
              TMajConditionnee::Ecrite);
    EXPECT_EQ(Ligne(), QStringLiteral("y|null|2024-03-07"));
}
