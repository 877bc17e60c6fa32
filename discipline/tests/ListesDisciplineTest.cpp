/*
 * Exercises the reference lists of the discipline module against a real database: sanction types,
 * fact kinds and document kinds, plus the definitive exclusions for the rights check. The fixture
 * registers the schema, then builds the data module, and the tests start from the seeded rows.
 * Lists are read through the module's classes while SQL counts and single values confirm what was
 * stored, so a write has to be right both in the objects and in the tables. Several tests build on
 * the seeded numbers: identifiers are drawn after the counter's value, so a changed seed shifts
 * the expected identifiers too.
 */
#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/DisciplineSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Registers the schema from a constructor so that it can serve as a base class. Bases are built in
// declaration order and before members, so registration is over when env is constructed; as a
// member declared after env it would come too late.
struct ListesSchemas
{
    ListesSchemas() { RegisterDisciplineSchema(); }
};

// ListesSchemas must stay the first base, and a base rather than a member, for the schema to
// precede env. GoogleTest builds a new fixture object for each test, so each one gets its own env.
class ListesDiscipline : private ListesSchemas, public ::testing::Test
{
protected:
    // A NULL or non-numeric value also converts to 0, so checks that must tell NULL from 0 call
    // FirstValue(...).isNull() instead.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    TestDataModule env;
};

// A fresh database holds the default sanction types, the six visible
// categories with their 41 kinds and the four document kinds; the counters
// start where the next identifiers must.
TEST_F(ListesDiscipline, SeedsOfAFreshDatabase)
{
    TTypeSanctions types;
    // Seven types in the Renvoi family and six in Retenue leave five of the 18 in neither.
    EXPECT_EQ(types.Count(), 18);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION WHERE FAMILLE = 'Renvoi'")), 7);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION WHERE FAMILLE = 'Retenue'")), 6);
    // The counter holds the last number given out, not the next one: at 18, the next type added
    // gets 19.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'TYPE_SANCTION'")), 18);

    TListeFaitsCommis faits;
    int categories = 0;
    // An item is either a category, which must be visible, or a kind, whose Parent must have been
    // resolved to a category. The ASSERT stops the test before the next line would dereference a
    // null Parent.
    for (int i = 0; i < faits.Count(); ++i)
        if (faits.GetItem(i)->IsCategorie()) {
            ++categories;
            EXPECT_TRUE(faits.GetItem(i)->Visible);
        } else {
            ASSERT_NE(faits.GetItem(i)->Parent, nullptr) << faits.GetItem(i)->Id;
            EXPECT_TRUE(faits.GetItem(i)->Parent->IsCategorie());
        }
    EXPECT_EQ(categories, 6);
    EXPECT_EQ(faits.Count(), 47);
    // Identifiers have gaps: 8 and 48 are absent while 49 exists, so the number of items must not
    // be used to deduce an identifier.
    EXPECT_EQ(faits.FindById(8), nullptr);
    EXPECT_EQ(faits.FindById(48), nullptr);
    ASSERT_NE(faits.FindById(49), nullptr);
    EXPECT_EQ(faits.FindById(49)->Libelle, QStringLiteral("Bavardages intempestifs."));
    EXPECT_EQ(faits.FindById(7)->ParentId, 1);
    // Indexed by category identifier minus one. The figures add up to the 41 kinds: 3 + 3 + 14 + 6
    // + 9 + 6, which with the 6 categories gives the 47 items above.
    const int parCategorie[] = {3, 3, 14, 6, 9, 6};
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(faits.CountEnfants(faits.FindById(c)), parCategorie[c - 1]) << c;
    // A kind is a leaf, so asking for its children gives 0 rather than an error.
    EXPECT_EQ(faits.CountEnfants(faits.FindById(7)), 0);
    // The counter starts well above the seeded identifiers, so the first item a user adds becomes
    // 101.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FAITS_COMMIS'")), 100);

    QStringList docs;
    TDocDisciplineListe().GetLibelles(docs);
    EXPECT_EQ(docs.size(), 4);
    EXPECT_TRUE(docs.contains(QStringLiteral("Billet d'exclusion du cours")));
    EXPECT_TRUE(docs.contains(QStringLiteral("Autre Document")));
}

// Lookups by label ignore case and surrounding blanks.
TEST_F(ListesDiscipline, SanctionTypeLookupsByLabel)
{
    TTypeSanctions types;
    // An empty family is ambiguous: GetFamille returns it for a known type without family, such as
    // "Exclusion", and for an unknown label, such as "Retenue 9H". The third column tells the two
    // apart through the identifier.
    const std::tuple<const char *, const char *, bool> cas[] = {
        {"  retenue 1h ", "Retenue", true}, {"réprimande ORALE", "", true},
        {"RENVOI 2 JOURS", "Renvoi", true}, {"Exclusion", "", true},
        {"Retenue 9H", "", false},          {"", "", false}};
    for (const auto &[libelle, famille, trouve] : cas) {
        SCOPED_TRACE(libelle);
        EXPECT_EQ(types.GetFamille(QString::fromUtf8(libelle)), QString::fromUtf8(famille));
        // 0 means that no type bears the label, so it can never be a valid identifier here.
        const int id = types.GetIdByLibelle(QString::fromUtf8(libelle));
        EXPECT_EQ(id != 0, trouve);
        if (trouve) {
            ASSERT_NE(types.FindById(id), nullptr);
            // Both sides are folded before comparing: "  retenue 1h " and the stored label both
            // become "RETENUE 1H".
            EXPECT_EQ(types.FindById(id)->Libelle.toUpper(), QString::fromUtf8(libelle).trimmed().toUpper());
        }
    }
    EXPECT_EQ(types.FindById(9999), nullptr);
}

// The editor adds and renames in place, carrying a rename into the recorded
// sanctions and proposals; it refuses a bad family, a blank label, a label
// another type holds in any case, and the deletion of a type in use.
TEST_F(ListesDiscipline, SanctionTypeEditorRenamesAndRefuses)
{
    // The fact and the sanction hold the type's label as text, not its identifier. A rename
    // therefore has to rewrite both columns, and these two rows are there to show it.
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, "
                           "SANCTION_PROPOSEE) VALUES (1, 5, '2024-10-01 00:00:00', 'x', 'Retenue 1H')"));
    ExecSql(QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE) "
                           "VALUES (1, 1, 'Retenue 1H', '1')"));
    const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION"));
    TTypeSanctionEditeur editeur;
    QString message;

    struct Refus
    {
        const char *nom, *ancien, *nouveau, *famille;
        bool message;
    };
    // Family names are matched exactly, so "retenue" is refused although "Retenue" exists. Labels
    // are compared without regard to case, accented letters included, and across families:
    // "RETENUE 2h" without a family still collides with "Retenue 2H".
    const Refus refus[] = {
        {"famille en minuscules", "", "Retenue 4H", "retenue", false},
        {"famille inconnue", "", "Retenue 4H", "Colle", false},
        {"libellé vide", "", "   ", "", false},
        {"doublon même famille", "", "Retenue 2H", "Retenue", true},
        {"doublon sans égard à la casse", "", "RETENUE 2h", "", true},
        {"doublon accentué", "", "RÉPRIMANDE orale", "Punition", true},
        {"renommé sur un autre", "Retenue 1H", "Retenue 3H", "Retenue", true},
    };
    // Only duplicates give a message. The rows without one come first, while message is still
    // empty from its declaration; moved after a duplicate, they would also depend on Enregistre
    // clearing it.
    for (const Refus &r : refus) {
        SCOPED_TRACE(r.nom);
        EXPECT_FALSE(editeur.Enregistre(QString::fromUtf8(r.ancien), QString::fromUtf8(r.nouveau),
                                        QString::fromUtf8(r.famille), message));
        EXPECT_EQ(message.isEmpty(), !r.message);
        if (r.message)
            EXPECT_EQ(message, QStringLiteral("Il existe déjà une sanction portant le même libellé"));
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")), avant);
    }

    // Taken before the rename so that the same identifier can be looked for under the new label; a
    // delete followed by an insert would change it.
    const int id = TTypeSanctions().GetIdByLibelle(QStringLiteral("Retenue 1H"));
    ASSERT_TRUE(editeur.Enregistre(QStringLiteral("retenue 1h"), QStringLiteral("Retenue d'une heure"),
                                   QStringLiteral("Retenue"), message));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")), avant);
    EXPECT_EQ(TTypeSanctions().GetIdByLibelle(QStringLiteral("Retenue d'une heure")), id)
        << "renamed in place";
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE FROM SANCTION_DISCIPLINE")).toString(),
              QStringLiteral("Retenue d'une heure"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT SANCTION_PROPOSEE FROM FAIT_DISCIPLINE")).toString(),
              QStringLiteral("Retenue d'une heure"));
    // TabTypeSanction and TabTypeFamille are parallel lists: a position found in one is valid in
    // the other. The editor that saved must already show the new label, without being rebuilt.
    const int i = static_cast<int>(editeur.TabTypeSanction.indexOf(QStringLiteral("Retenue d'une heure")));
    ASSERT_GE(i, 0);
    EXPECT_EQ(editeur.TabTypeFamille.at(i), QStringLiteral("Retenue"));
    EXPECT_EQ(editeur.TabTypeSanction.size(), avant);

    // An empty old label asks for an addition, and an empty family is accepted. The result is
    // avant + 1, that is 19, because the seeded count and the counter are both 18.
    ASSERT_TRUE(
        editeur.Enregistre(QString(), QStringLiteral("Travail d'intérêt général"), QString(), message));
    EXPECT_EQ(TTypeSanctions().GetIdByLibelle(QStringLiteral("Travail d'intérêt général")), avant + 1)
        << "drawn from the counter";

    // The recorded sanction now bears the renamed label, so the type counts as in use under its
    // new name and must survive the attempt.
    EXPECT_FALSE(editeur.Supprime(QStringLiteral("Retenue d'une heure"), message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NE(TTypeSanctions().GetIdByLibelle(QStringLiteral("Retenue d'une heure")), 0);
    EXPECT_TRUE(editeur.Supprime(QStringLiteral("Travail d'intérêt général"), message));
    EXPECT_EQ(TTypeSanctions().GetIdByLibelle(QStringLiteral("Travail d'intérêt général")), 0);
    EXPECT_FALSE(editeur.Supprime(QStringLiteral("N'existe pas"), message));
}

// A type shown under a label another workstation renamed or deleted since:
// renaming it is refused (no new type made from the old label), the other
// workstation's change kept; a type left alone elsewhere is renamed.
TEST_F(ListesDiscipline, ATypeRenamedElsewhereIsNotAddedAgain)
{
    // A second connection with the same profile plays the other workstation: same database,
    // separate connection name.
    TDatabase autre(QStringLiteral("autre-poste-types"));
    autre.SetProfile(DataModule1->DBItm->Profile());
    autre.Open();
    // Points the global DBItm at the second connection while f runs. It is put back on the
    // exception path too, since autre is local to this test and the global would otherwise outlive
    // it. A failed ASSERT inside f returns from f alone, so the pointer is still restored.
    const auto surAutrePoste = [&autre](const std::function<void()> &f) {
        TDatabase *principal = DataModule1->DBItm;
        DataModule1->DBItm = &autre;
        try {
            f();
        } catch (...) {
            DataModule1->DBItm = principal;
            throw;
        }
        DataModule1->DBItm = principal;
    };
    struct Cas
    {
        const char *nom;
        const char *ailleurs; // the type another workstation renames (or deletes: no new label)
        const char *nouveauAilleurs;
        const char *ici; // the label this workstation shows and renames
        bool refuse;
    };
    // The rows share one database and run in order, so each uses labels that the earlier rows left
    // untouched.
    const Cas cas[] = {
        {"renommé ailleurs", "Retenue 1H", "Retenue d'une heure", "Retenue 1H", true},
        {"supprimé ailleurs", "Retenue 2H", nullptr, "Retenue 2H", true},
        {"un autre renommé ailleurs", "Retenue 3H", "Retenue de trois heures", "Réprimande orale", false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const QString ici = QString::fromUtf8(c.ici);
        // Checks the starting point, since a label already gone would make a refusal prove
        // nothing.
        ASSERT_NE(TTypeSanctions().GetIdByLibelle(ici), 0);
        ASSERT_NE(TTypeSanctions().GetIdByLibelle(QString::fromUtf8(c.ailleurs)), 0);
        TTypeSanctionEditeur editeur; // shows the labels before the other workstation writes
        surAutrePoste([&] {
            TTypeSanctionEditeur editeurAilleurs;
            QString m;
            if (c.nouveauAilleurs)
                ASSERT_TRUE(editeurAilleurs.Enregistre(QString::fromUtf8(c.ailleurs),
                                                       QString::fromUtf8(c.nouveauAilleurs), QString(), m));
            else
                ASSERT_TRUE(editeurAilleurs.Supprime(QString::fromUtf8(c.ailleurs), m));
        });
        // Counted after the other workstation's write, so its deletion is not taken for an effect
        // of this one: the count is 18 in the first row and 17 from the second on.
        const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION"));
        const QString nouveau = ici + QStringLiteral(" (modifiée)");
        QString message;
        EXPECT_EQ(editeur.Enregistre(ici, nouveau, QString(), message), !c.refuse);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")), avant) << "no type added";
        EXPECT_EQ(TTypeSanctions().GetIdByLibelle(nouveau) != 0, !c.refuse);
        if (c.refuse)
            EXPECT_EQ(message, QStringLiteral("La sanction « %1 » a été modifiée ou supprimée par un autre "
                                              "poste depuis son affichage : rien n'a été enregistré.")
                                   .arg(ici));
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        if (c.nouveauAilleurs)
            EXPECT_NE(TTypeSanctions().GetIdByLibelle(QString::fromUtf8(c.nouveauAilleurs)), 0)
                << "the other workstation's label kept";
    }
    autre.Close();
}

// A kind whose label differs from another only by case or blanks is
// refused; categories and kinds are written with their own flag forms.
TEST_F(ListesDiscipline, FactKindsRefuseDuplicatesAndKeepTheirFlags)
{
    TListeFaitsCommis liste;
    const int avant = liste.Count();
    for (const char *doublon : {"incivilités", "  INCIVILITÉS  ", "Tenue vestimentaire inadéquate."}) {
        SCOPED_TRACE(doublon);
        // The item can live on the stack because a refused Add does not keep it. Accepted items
        // are allocated with new, as the list goes on using the pointer it was given.
        TFaitCommis f;
        f.Libelle = QString::fromUtf8(doublon);
        try {
            liste.Add(&f);
            ADD_FAILURE() << "accepted";
        } catch (const EFaitsCommisExist &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Un objet avec un nom identique existe déjà dans le système"));
        }
        EXPECT_EQ(liste.Count(), avant);
    }
    TFaitCommis *existant = liste.FindByLibelle(QStringLiteral(" incivilités"));
    ASSERT_NE(existant, nullptr);
    EXPECT_EQ(liste.Add(existant), existant) << "the same item is no duplicate";

    auto *categorie = new TFaitCommis;
    categorie->Libelle = QStringLiteral("Cyberharcèlement");
    categorie->Visible = false;
    // The category is saved before the kind is built, so its Id is set by the time it is copied
    // into ParentId.
    liste.Add(categorie);
    liste.Save();
    auto *sorte = new TFaitCommis;
    sorte->Libelle = QStringLiteral("Publie des photos d'autrui");
    sorte->ParentId = categorie->Id;
    liste.Add(sorte);
    liste.Save();
    EXPECT_EQ(categorie->Id, 101);
    EXPECT_EQ(sorte->Id, 102);
    // The two forms differ in their NULLs: a category has no parent and a stored flag, 0 when
    // hidden, whereas a kind stores its parent and leaves the flag NULL.
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT PARENT_ID FROM FAITS_COMMIS WHERE FAIT_ID = 101")).isNull());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_VISIBLE FROM FAITS_COMMIS WHERE FAIT_ID = 101")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT PARENT_ID FROM FAITS_COMMIS WHERE FAIT_ID = 102")), 101);
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT FLG_VISIBLE FROM FAITS_COMMIS WHERE FAIT_ID = 102")).isNull());

    // Read again from the database, so the parent link is rebuilt from PARENT_ID and must point to
    // the item held by this same list.
    TListeFaitsCommis relue;
    ASSERT_NE(relue.FindById(102), nullptr);
    EXPECT_EQ(relue.FindById(102)->Parent, relue.FindById(101));
    EXPECT_FALSE(relue.FindById(101)->Visible);
    EXPECT_EQ(relue.CountEnfants(relue.FindById(101)), 1);
}

// The reference lists and the exclusions ask for the change right and the
// discipline module; a user lacking either writes nothing.
TEST_F(ListesDiscipline, WritesNeedTheDisciplineRight)
{
    // One way of writing: ecrit adds a single row, made distinct by its number, and lit is the
    // query that counts the rows of the table concerned.
    struct Chemin
    {
        const char *nom;
        std::function<void(int)> ecrit;
        const char *lit;
    };
    const Chemin chemins[] = {
        {"type de sanction ajouté",
         [](int n) {
             QString message;
             TTypeSanctionEditeur().Enregistre(QString(), QStringLiteral("Type %1").arg(n), QString(),
                                               message);
         },
         "SELECT COUNT(*) FROM TYPE_SANCTION"},
        {"sorte de fait ajoutée",
         [](int n) {
             TListeFaitsCommis liste;
             auto *f = new TFaitCommis;
             f->Libelle = QStringLiteral("Sorte %1").arg(n);
             f->ParentId = 1;
             liste.Add(f);
             liste.Save();
         },
         "SELECT COUNT(*) FROM FAITS_COMMIS"},
        {"exclusion ajoutée",
         [](int n) {
             TExclusions liste(2024);
             auto *e = new TExclusion;
             e->EleveId = n;
             liste.Add(e);
             liste.Save();
         },
         "SELECT COUNT(*) FROM EXCLUSION_DEFINITIVE"},
    };
    // Runs on across paths and users, so no two additions share a label and none is refused as a
    // duplicate instead of for lack of rights.
    int n = 0;
    for (const Chemin &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            const QString lit = QLatin1String(c.lit);
            // Counted before the user's session is opened; the session lasts until the end of the
            // iteration, so the write and the second count both run under it.
            const int avant = Nombre(lit);
            SessionDroits session(u.user);
            if (RefuseAttendu(u.manque, {.module = true})) {
                // The exception alone is not enough: the unchanged count shows that nothing was
                // written before the refusal.
                EXPECT_THROW(c.ecrit(++n), EDroitRefuse);
                EXPECT_EQ(Nombre(lit), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(++n));
                EXPECT_EQ(Nombre(lit), avant + 1);
            }
        }
}

} // namespace
