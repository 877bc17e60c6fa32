// The cards the council's lists read class by class: what they leave read
// after the walk, whether it ends or is stopped.

#include "reportcard/tests/DeliberationTestBase.h"

#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "reportcard/DocumentsDeliberation.h"

namespace {

class CartesClasseTest : public DeliberationTestBase
{
protected:
    // The pupils of those classes whose card is read, the displayed one
    // excepted.
    QStringList CartesLues(const QList<TEleve *> &eleves) const
    {
        QStringList lues;
        for (TEleve *e : eleves)
            if (e != contexte.EleveAffiche && !e->Cache.Slot(TCacheEleve::Bulletins).IsEmpty())
                lues << e->NOM;
        return lues;
    }
};

TEST_F(CartesClasseTest, ListsKeepOnlyTheDisplayedPupilsCard)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    const QList<TEleve *> eleves = ElevesDe(classes);
    TEleve *affiche = Eleve("3G.ajourne");
    contexte.EleveAffiche = affiche;
    using TListe = std::function<int()>;
    const std::pair<const char *, TListe> listes[] = {
        {"registre",
         [&] { return int(RegistrePreparatoire(contexte, classes, eleves).Noeuds.at(0).Enfants.size()); }},
        {"echecs", [&] { return int(ListeEchecAnnuel(contexte, classes, eleves).Noeuds.size()); }},
        {"resultats", [&] { return BuildListeResultats(contexte, classes, eleves).Node(0).LineCount(); }},
    };
    // Not read before the walk: the list reads it and leaves it read.
    for (const auto &[nom, liste] : listes) {
        SCOPED_TRACE(nom);
        affiche->ReleaseBulletins();
        EXPECT_GT(liste(), 0);
        EXPECT_EQ(CartesLues(eleves), QStringList());
        EXPECT_FALSE(affiche->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    }
    // Read and being edited: the list uses that very card and keeps it.
    TBulletinEleve *vu = affiche->GetBulletin();
    for (const auto &[nom, liste] : listes) {
        SCOPED_TRACE(nom);
        EXPECT_GT(liste(), 0);
        EXPECT_EQ(CartesLues(eleves), QStringList());
        EXPECT_EQ(affiche->GetBulletin(), vu);
    }
}

TEST_F(CartesClasseTest, AStoppedListReleasesTheCardsItRead)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    const QList<TEleve *> eleves = ElevesDe(classes);
    int position = 0;
    contexte.Progression = [&](int, int, const QString &) {
        if (++position == 2)
            throw EAbort();
    };
    EXPECT_THROW(ListeEchecAnnuel(contexte, classes, eleves), EAbort);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(CartesLues(eleves), QStringList());
}

} // namespace
