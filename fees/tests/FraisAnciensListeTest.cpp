// The legacy fee list's entries charge the pupils of their target and take
// the rows back when the target narrows or the entry goes; pupils who left
// are never touched, and a save or a deletion lands whole or not at all.

#include "core/SaveTransaction.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/FraisAnciensListe.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TDatabase.h"

#include <QSet>

namespace {

void SchemaFraisAnciensListe()
{
    RegisterFeesSchema();
}

// A trigger that refuses the insert or delete of one pupil's legacy row.
void PanneFraisEleve(const char *quand, int eleveId)
{
    TDatabase *db = DataModule1->DBItm;
    const QString evenement = QLatin1String(quand);
    const QString cond = QStringLiteral("%1.ELEVE_ID = %2")
                             .arg(evenement == QLatin1String("INSERT") ? QStringLiteral("NEW") : QStringLiteral("OLD"))
                             .arg(eleveId);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_fa() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_fa BEFORE %1 ON FRAIS_ELEVE_OLD FOR EACH ROW "
                                   "WHEN (%2) EXECUTE FUNCTION panne_fa()")
                        .arg(evenement, cond));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_fa BEFORE %1 ON FRAIS_ELEVE_OLD WHEN %2 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(evenement, cond));
    }
}

void RetirePanneFraisEleve()
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_fa ON FRAIS_ELEVE_OLD"));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_fa"));
}

// The year of study of the fixture's class codes: M1, P3, 3G...
int AnneeDuCode(const QString &code)
{
    for (const QChar c : code)
        if (c.isDigit())
            return c.digitValue();
    return 0;
}

class FraisAnciensListe : public YearDb
{
protected:
    FraisAnciensListe() : YearDb({60, 0, kYear}, &SchemaFraisAnciensListe)
    {
        ecole = Load();
        for (const SchoolFixtureClass &c : school.classList)
            if (c.present > 0)
                classes << c;
    }

    // The pupils of the year holding a row of the entry.
    static QSet<int> Factures(int listeFraisId)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(listeFraisId);
        q.Open();
        QSet<int> ids;
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
        return ids;
    }
    static int Lignes(const char *table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }

    // The pupils still at school of the classes the predicate takes, read
    // from the study rows the fixture wrote.
    QSet<int> Presents(const std::function<bool(const SchoolFixtureClass &)> &prend) const
    {
        QSet<int> ids;
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            const TClasse *c = ecole->GetClasse(i);
            SchoolFixtureClass cle;
            cle.classCode = c->ClasseCode;
            cle.subClass = c->SousClasse;
            if (!prend(cle))
                continue;
            for (int j = 0; j < c->NbEleves(); ++j)
                if (!school.leftIds.contains(c->GetEleve(j)->ELEVE_ID))
                    ids << c->GetEleve(j)->ELEVE_ID;
        }
        return ids;
    }
    static std::function<bool(const SchoolFixtureClass &)> Classes(QList<SchoolFixtureClass> liste)
    {
        return [liste](const SchoolFixtureClass &c) {
            for (const SchoolFixtureClass &l : liste)
                if (l.classCode == c.classCode && l.subClass == c.subClass)
                    return true;
            return false;
        };
    }
    static QList<QPair<QString, QString>> Cles(const QList<SchoolFixtureClass> &liste)
    {
        QList<QPair<QString, QString>> cles;
        for (const SchoolFixtureClass &c : liste)
            cles << qMakePair(c.classCode, c.subClass);
        return cles;
    }
    // A pupil who left, in a class of the list, and the class.
    std::pair<int, SchoolFixtureClass> Parti() const
    {
        for (int id : school.leftIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && e->Classe)
                for (const SchoolFixtureClass &c : classes)
                    if (c.classCode == e->Classe->ClasseCode && c.subClass == e->Classe->SousClasse)
                        return {id, c};
        }
        return {0, {}};
    }

    static TSaisieFraisAncien Saisie(int type, QList<int> annees = {}, QList<QPair<QString, QString>> cl = {})
    {
        TSaisieFraisAncien s;
        s.Libelle = QStringLiteral("Piscine");
        s.Montant = Currency::FromInt(12);
        s.TypeFrais = type;
        s.Annees = annees;
        s.Classes = cl;
        return s;
    }

    std::unique_ptr<TEcole> ecole;
    QList<SchoolFixtureClass> classes;
};

} // namespace

struct CibleCase
{
    const char *name;
    int type;
    QList<int> annees;
    int nbClasses; // the first classes of the year, for target 2
    QString concerne;
};

TEST_F(FraisAnciensListe, ChargesThePupilsOfEachTargetOnce)
{
    ASSERT_GE(classes.size(), 3);
    ASSERT_FALSE(school.leftIds.isEmpty());
    const std::vector<CibleCase> cases = {
        {"the whole school", kListeFraisEcole, {}, 0, QStringLiteral("école")},
        {"years 1 and 3", kListeFraisAnnee, {1, 3}, 0, QStringLiteral("2 années")},
        {"one year", kListeFraisAnnee, {2}, 0, QStringLiteral("1 année")},
        {"one class", kListeFraisClasse, {}, 1, QStringLiteral("1 classe")},
        {"three classes", kListeFraisClasse, {}, 3, QStringLiteral("3 classes")},
    };
    for (const CibleCase &c : cases) {
        const QList<SchoolFixtureClass> choisies = classes.mid(0, c.nbClasses);
        TFraisAncien *frais = SaveLegacyFee(*ecole, nullptr, Saisie(c.type, c.annees, Cles(choisies)));
        ASSERT_GT(frais->Id, 0) << c.name;
        QSet<int> attendus;
        if (c.type == kListeFraisEcole)
            attendus = Presents([](const SchoolFixtureClass &) { return true; });
        else if (c.type == kListeFraisAnnee)
            attendus = Presents([&](const SchoolFixtureClass &k) { return c.annees.contains(AnneeDuCode(k.classCode)); });
        else
            attendus = Presents(Classes(choisies));
        EXPECT_FALSE(attendus.isEmpty()) << c.name;
        EXPECT_EQ(Factures(frais->Id), attendus) << c.name;
        EXPECT_EQ(ConcerneFraisAncien(*frais), c.concerne) << c.name;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS_ATTRIBUTION WHERE LISTEFRAIS_ID = %1")
                             .arg(frais->Id))
                      .toInt(),
                  c.annees.size() + c.nbClasses)
            << c.name;

        // Saved again unchanged: no second row for anyone.
        SaveLegacyFee(*ecole, frais, Saisie(c.type, c.annees, Cles(choisies)));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = %1").arg(frais->Id))
                      .toInt(),
                  attendus.size())
            << c.name;
        // The pupil's list reads the row.
        TEleve *eleve = ecole->GetEleveById(*attendus.begin());
        EXPECT_NE(eleve->GetFraisEleve()->FindByListeFrais(frais->Id), nullptr) << c.name;
        EXPECT_EQ(eleve->GetFraisEleve()->TotalDu(), Currency::FromInt(12)) << c.name;
        DeleteLegacyFee(*ecole, frais);
    }
}

// Three classes narrowed to two: only the third class's pupils lose their
// row, the pupil who left keeps his. Turned to the whole school, the class
// attributions stay and everyone still at school is charged.
TEST_F(FraisAnciensListe, NarrowingUnchargesOnlyTheClassTakenAway)
{
    const auto [parti, classeDuParti] = Parti();
    ASSERT_GT(parti, 0);
    QList<SchoolFixtureClass> trois{classeDuParti};
    for (const SchoolFixtureClass &c : classes)
        if (trois.size() < 3 && !(c.classCode == classeDuParti.classCode && c.subClass == classeDuParti.subClass))
            trois << c;
    TFraisAncien *frais = SaveLegacyFee(*ecole, nullptr, Saisie(kListeFraisClasse, {}, Cles(trois)));
    EXPECT_FALSE(Factures(frais->Id).contains(parti));
    // A row the pupil got before he left.
    Exec(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, LISTEFRAIS_ID, "
                        "MONTANT_VERSE, MONTANT_DU) VALUES (900000, %1, %2, %3, 0, 0)")
             .arg(parti)
             .arg(kYear)
             .arg(frais->Id));

    const QList<SchoolFixtureClass> deux = trois.mid(1);
    SaveLegacyFee(*ecole, frais, Saisie(kListeFraisClasse, {}, Cles(deux)));
    EXPECT_EQ(Factures(frais->Id), Presents(Classes(deux)) + QSet<int>{parti});
    EXPECT_EQ(ConcerneFraisAncien(*frais), QStringLiteral("2 classes"));

    SaveLegacyFee(*ecole, frais, Saisie(kListeFraisEcole));
    EXPECT_EQ(Factures(frais->Id), Presents([](const SchoolFixtureClass &) { return true; }) + QSet<int>{parti});
    EXPECT_EQ(frais->Attributions()->Count(), 2);
    EXPECT_EQ(ConcerneFraisAncien(*frais), QStringLiteral("école"));

    // Years: the classes kept from before are not counted as years.
    SaveLegacyFee(*ecole, frais, Saisie(kListeFraisAnnee, {4}));
    EXPECT_EQ(ConcerneFraisAncien(*frais), QStringLiteral("1 année"));

    // Deleted: every row goes, those the earlier targets charged included,
    // but the one of the pupil who left.
    const int id = frais->Id;
    DeleteLegacyFee(*ecole, frais);
    EXPECT_EQ(Factures(id), QSet<int>{parti});
}

TEST_F(FraisAnciensListe, DeletingTheOnlyEntryLeavesNothingOfIt)
{
    TFraisAncien *frais = SaveLegacyFee(*ecole, nullptr, Saisie(kListeFraisAnnee, {1, 2}));
    const int id = frais->Id;
    ASSERT_EQ(ecole->GetListeFrais()->Count(), 1);
    ASSERT_FALSE(Factures(id).isEmpty());
    DeleteLegacyFee(*ecole, frais);
    EXPECT_EQ(ecole->GetListeFrais()->Count(), 0);
    EXPECT_EQ(Lignes("LISTE_FRAIS"), 0);
    EXPECT_EQ(Lignes("LISTE_FRAIS_ATTRIBUTION"), 0);
    EXPECT_EQ(Lignes("FRAIS_ELEVE_OLD"), 0);
}

// A pupil's row that cannot be written or deleted leaves the database and
// the entry as they were; once the cause is gone the same call succeeds.
TEST_F(FraisAnciensListe, AFaultInsideASaveOrADeletionLeavesAllAsBefore)
{
    const QSet<int> premiere = Presents(Classes({classes[0]}));
    const QSet<int> seconde = Presents(Classes({classes[1]}));
    ASSERT_FALSE(seconde.isEmpty());

    // A new entry: nothing stays, not even the entry.
    PanneFraisEleve("INSERT", *premiere.begin());
    EXPECT_THROW(SaveLegacyFee(*ecole, nullptr, Saisie(kListeFraisClasse, {}, Cles({classes[0]}))), EDistributor);
    EXPECT_EQ(ecole->GetListeFrais()->Count(), 0);
    EXPECT_EQ(Lignes("LISTE_FRAIS") + Lignes("LISTE_FRAIS_ATTRIBUTION") + Lignes("FRAIS_ELEVE_OLD"), 0);
    RetirePanneFraisEleve();

    TFraisAncien *frais = SaveLegacyFee(*ecole, nullptr, Saisie(kListeFraisClasse, {}, Cles({classes[0]})));
    ASSERT_EQ(Factures(frais->Id), premiere);

    // Widened to a second class whose pupil cannot be charged.
    PanneFraisEleve("INSERT", *seconde.begin());
    TSaisieFraisAncien elargie = Saisie(kListeFraisClasse, {}, Cles({classes[0], classes[1]}));
    elargie.Libelle = QStringLiteral("Piscine et car");
    EXPECT_THROW(SaveLegacyFee(*ecole, frais, elargie), EDistributor);
    EXPECT_EQ(Factures(frais->Id), premiere);
    EXPECT_EQ(frais->LIBELLE, QStringLiteral("Piscine"));
    EXPECT_EQ(frais->Attributions()->Count(), 1);
    EXPECT_EQ(Lignes("LISTE_FRAIS_ATTRIBUTION"), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LIBELLE FROM LISTE_FRAIS")).toString(), QStringLiteral("Piscine"));
    RetirePanneFraisEleve();

    // A deletion whose pupil's row cannot go.
    PanneFraisEleve("DELETE", *premiere.begin());
    EXPECT_THROW(DeleteLegacyFee(*ecole, frais), EDistributor);
    EXPECT_EQ(ecole->GetListeFrais()->Count(), 1);
    EXPECT_EQ(ecole->GetListeFrais()->GetItem(0), frais);
    EXPECT_EQ(frais->Attributions()->Count(), 1);
    EXPECT_EQ(Lignes("LISTE_FRAIS") * 100 + Lignes("LISTE_FRAIS_ATTRIBUTION"), 101);
    EXPECT_EQ(Factures(frais->Id), premiere);
    RetirePanneFraisEleve();

    // The same objects, not read again, now save and delete.
    SaveLegacyFee(*ecole, frais, elargie);
    EXPECT_EQ(Factures(frais->Id), premiere + seconde);
    DeleteLegacyFee(*ecole, frais);
    EXPECT_EQ(Lignes("LISTE_FRAIS") + Lignes("LISTE_FRAIS_ATTRIBUTION") + Lignes("FRAIS_ELEVE_OLD"), 0);
}
