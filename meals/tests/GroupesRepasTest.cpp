// Product groups: counts, add, rename, delete with the group's links in one
// transaction, products linked and unlinked, links to types that are gone.

#include "meals/GroupesRepas.h"

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/MealsCatalogueFixture.h"

namespace {

// Starts from five saved meal types: one hot meal, three sandwiches of which one is withdrawn, and
// one drink. The tests load their own lists from the database and refer to the types by the ids
// kept here.
class GroupesRepas : public MealsCatalogueDb
{
protected:
    GroupesRepas()
    {
        TTypesRepas types;
        TTypeRepas *t[] = {NewType(types, "Repas chaud", kTypeRepasRepas, 350),
                           NewType(types, "Sandwich jambon", kTypeRepasSandwich, 280),
                           NewType(types, "Sandwich fromage", kTypeRepasSandwich, 270),
                           NewType(types, "Sandwich ancien", kTypeRepasSandwich, 200),
                           NewType(types, "Eau", kTypeRepasBoisson, 80)};
        // The withdrawn sandwich gets no id member. It is there so that a list of available
        // products which forgot to filter would show three sandwiches and not two.
        t[3]->FLG_OBSOLETE = true;
        EXPECT_TRUE(types.Save());
        chaud = t[0]->Id;
        jambon = t[1]->Id;
        fromage = t[2]->Id;
        eau = t[4]->Id;
    }

    // Joining the labels into one string lets a single comparison check the content, the number
    // and the order of a list.
    static QString Libelles(const QList<TTypeRepas *> &liste)
    {
        QStringList l;
        for (const TTypeRepas *t : liste)
            l << t->LIBELLE;
        return l.join(QLatin1Char('|'));
    }
    // Counts the rows in the table itself, as opposed to CountByGroupe, which asks the list. The
    // tests compare both to see that memory and database agree.
    static int Liens(int groupeId)
    {
        return Int(
            QStringLiteral("SELECT COUNT(*) FROM GROUPE_REPAS WHERE GROUPE_PRODUIT_ID = %1").arg(groupeId));
    }

    int chaud = 0, jambon = 0, fromage = 0, eau = 0;
};

// Zero takes the singular, as in French, and family 0 has a label of its own.
TEST_F(GroupesRepas, NombreDeProduits)
{
    EXPECT_EQ(NombreProduits(0), QStringLiteral("0 Produit"));
    EXPECT_EQ(NombreProduits(1), QStringLiteral("1 Produit"));
    EXPECT_EQ(NombreProduits(2), QStringLiteral("2 Produits"));
    EXPECT_EQ(NombreProduits(3), QStringLiteral("3 Produits"));
    EXPECT_EQ(LibelleFamille(0), QStringLiteral("Indéfini"));
    EXPECT_EQ(LibelleFamille(kTypeRepasSandwich), QStringLiteral("Sandwich"));
}

// There are two kinds of refusal: an empty label is answered by nullptr or false with nothing
// thrown, while a missing right throws EDroitRefuse. Neither leaves a trace in the list or the
// table.
TEST_F(GroupesRepas, AjoutRenommageEtLibelleVide)
{
    TGroupesProduits groupes;
    EXPECT_EQ(AjouteGroupe(groupes, QString()), nullptr);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_PRODUIT")), 0);
    TGroupeProduit *g = AjouteGroupe(groupes, QStringLiteral("Midi"));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(RenommeGroupe(groupes, g, QString()));
    EXPECT_TRUE(RenommeGroupe(groupes, g, QStringLiteral("Repas de midi")));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT LIBELLE FROM GROUPE_PRODUIT WHERE GROUPE_PRODUIT_ID = %1").arg(g->Id))
            .toString(),
        QStringLiteral("Repas de midi"));

    // A user with every right but modification. The session lasts to the end of the test, so
    // changes that must succeed have to come before it.
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    EXPECT_THROW(RenommeGroupe(groupes, g, QStringLiteral("Refusé")), EDroitRefuse);
    EXPECT_EQ(g->LIBELLE, QStringLiteral("Repas de midi"));
    EXPECT_THROW(AjouteGroupe(groupes, QStringLiteral("Refusé")), EDroitRefuse);
    EXPECT_EQ(groupes.Count(), 1);
    // A refused change must not stay pending in the list, or a later save under another user could
    // write it.
    EXPECT_FALSE(groupes.IsModified());
}

TEST_F(GroupesRepas, ProduitsDansLesDeuxSensEtLiensPerimes)
{
    TGroupesProduits groupes;
    TGroupeProduit *g = AjouteGroupe(groupes, QStringLiteral("Cafétéria"));
    TGroupeProduit *autre = AjouteGroupe(groupes, QStringLiteral("Boissons"));
    TGroupesRepas liens;
    TTypesRepas types;

    // The whole "Sandwich" family at once; a type linked twice counts once.
    QList<int> sandwichs;
    // The result is indexed by family number, and its entries are the objects of the list passed
    // in, so types must outlive them.
    const QList<QList<TTypeRepas *>> libres = ProduitsDisponibles(liens, types, g->Id);
    for (TTypeRepas *t : libres[kTypeRepasSandwich])
        sandwichs << t->Id;
    EXPECT_EQ(sandwichs.size(), 2); // the withdrawn one is not offered
    // The return value counts new links: two sandwiches plus the hot meal given twice make 3.
    // Linking the hot meal again gives 0.
    EXPECT_EQ(AjouteProduits(liens, g->Id, sandwichs + QList<int>{chaud, chaud}), 3);
    EXPECT_EQ(AjouteProduits(liens, g->Id, {chaud}), 0);
    EXPECT_EQ(AjouteProduits(liens, autre->Id, {eau}), 1);
    EXPECT_EQ(Liens(g->Id), 3);
    EXPECT_EQ(liens.CountByGroupe(g->Id), 3);
    EXPECT_TRUE(ProduitsDisponibles(liens, types, g->Id)[kTypeRepasSandwich].isEmpty());
    // Being linked to another group does not make a product unavailable: the water belongs to
    // "Boissons" and is still offered to this group.
    EXPECT_EQ(Libelles(ProduitsDisponibles(liens, types, g->Id)[kTypeRepasBoisson]), QStringLiteral("Eau"));

    // Back to the free list.
    EXPECT_EQ(RetireProduits(liens, g->Id, {jambon, eau}), 1);
    // The water was in the request but is not linked to this group, so one link is removed and 3 -
    // 1 = 2 remain. Its link to the other group is not touched.
    EXPECT_EQ(Liens(g->Id), 2);
    EXPECT_EQ(Libelles(ProduitsDisponibles(liens, types, g->Id)[kTypeRepasSandwich]),
              QStringLiteral("Sandwich jambon"));

    // A linked type later withdrawn still shows in the group, not in the free list.
    types.FindById(fromage)->FLG_OBSOLETE = true;
    types.Add(types.FindById(fromage));
    types.Save();
    const QList<TTypeRepas *> produits = ProduitsDuGroupe(liens, types, g->Id);
    EXPECT_TRUE(Libelles(produits).contains(QStringLiteral("Sandwich fromage")));
    EXPECT_TRUE(ProduitsDisponibles(liens, types, g->Id)[kTypeRepasSandwich].size() == 1);

    // A link to a type whose row is gone goes the first time it is read.
    Exec(QStringLiteral("DELETE FROM REPAS_TYPE WHERE REPAS_TYPE_ID = %1").arg(chaud));
    // A new list is needed because the earlier one still holds the hot meal in memory, and its
    // link would not look stale.
    TTypesRepas relus;
    EXPECT_EQ(Libelles(ProduitsDuGroupe(liens, relus, g->Id)), QStringLiteral("Sandwich fromage"));
    // The group held the hot meal and the cheese sandwich. Reading it dropped the stale link from
    // both the list and the table, so ProduitsDuGroupe can write to the database.
    EXPECT_EQ(liens.CountByGroupe(g->Id), 1);
    EXPECT_EQ(Liens(g->Id), 1);
    EXPECT_EQ(Liens(autre->Id), 1);
}

// Deletion fails twice, first for a missing right and then for a database error. Both times the
// lists must come back to what they were, not just the tables.
TEST_F(GroupesRepas, SuppressionAvecSesLiensEnUneTransaction)
{
    TGroupesProduits groupes;
    TGroupeProduit *g = AjouteGroupe(groupes, QStringLiteral("Cafétéria"));
    TGroupeProduit *garde = AjouteGroupe(groupes, QStringLiteral("Boissons"));
    TGroupesRepas liens;
    AjouteProduits(liens, g->Id, {chaud, jambon});
    AjouteProduits(liens, garde->Id, {eau});
    const int id = g->Id;

    {
        // Refused: the group and its links stay, in the lists and the tables.
        TUser lecture = UtilisateurTousDroits();
        lecture.DroitModification = false;
        // The session is confined to this block so that the second attempt runs with the earlier
        // rights. Otherwise it would be stopped by the rights check and would not reach the
        // database error it is meant to meet.
        SessionDroits session(lecture);
        EXPECT_THROW(SupprimeGroupe(groupes, liens, g), EDroitRefuse);
        EXPECT_EQ(groupes.Count(), 2);
        EXPECT_EQ(liens.CountByGroupe(id), 2);
        // Entries left in Deleted would be removed by the next save, although the user was
        // refused.
        EXPECT_TRUE(groupes.Deleted.isEmpty());
        EXPECT_TRUE(liens.Deleted.isEmpty());
        EXPECT_EQ(Liens(id), 2);
    }
    // A failure in the second table's writes takes the first's back.
    Exec(QStringLiteral("DROP TABLE GROUPE_PRODUIT"));
    // The group's own table is gone, so its deletion fails after that of the links has been
    // written; the two links counted below show that this was rolled back.
    EXPECT_ANY_THROW(SupprimeGroupe(groupes, liens, g));
    EXPECT_EQ(Liens(id), 2);
    EXPECT_EQ(liens.CountByGroupe(id), 2);
    EXPECT_EQ(groupes.Count(), 2);
}

// The successful deletion needs the GROUPE_PRODUIT table, which the test above drops. The second
// group and its link check that the deletion is limited to the chosen group.
TEST_F(GroupesRepas, SuppressionEcritLeGroupeEtSesLiens)
{
    TGroupesProduits groupes;
    TGroupeProduit *g = AjouteGroupe(groupes, QStringLiteral("Cafétéria"));
    TGroupeProduit *garde = AjouteGroupe(groupes, QStringLiteral("Boissons"));
    TGroupesRepas liens;
    AjouteProduits(liens, g->Id, {chaud, jambon});
    AjouteProduits(liens, garde->Id, {eau});
    // The id is copied before the deletion because g must not be read once the group has been
    // removed.
    const int id = g->Id;
    SupprimeGroupe(groupes, liens, g);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_PRODUIT WHERE GROUPE_PRODUIT_ID = %1").arg(id)),
              0);
    EXPECT_EQ(Liens(id), 0);
    EXPECT_EQ(Liens(garde->Id), 1);
    EXPECT_EQ(groupes.Count(), 1);
    EXPECT_EQ(liens.CountByGroupe(id), 0);
}

} // namespace
