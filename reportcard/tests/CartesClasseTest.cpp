// The cards the council's lists read ahead across classes: what they leave read
// after the walk, whether it ends or is stopped.

#include "reportcard/tests/DeliberationTestBase.h"

#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "reportcard/DocumentsDeliberation.h"

namespace {

// Checks that the lists built over whole classes do not leave pupils' report cards loaded behind
// them. Each test takes classes and pupils from the shared deliberation fixture, runs the list
// builders on the same context, then asks CartesLues which cards are still held in the pupils'
// caches. The displayed pupil is left out of that answer, because its card has to survive the walk
// and is checked on its own. The tests cover a walk that ends, one stopped by its progress
// callback, and one over several classes compared with each class alone.
class CartesClasseTest : public DeliberationTestBase
{
protected:
    // The pupils of those classes whose card is read, the displayed one
    // excepted.
    QStringList CartesLues(const QList<TEleve *> &eleves) const
    {
        // Names are returned rather than a count, so a failed comparison with the empty list shows
        // which pupils kept a card.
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
    // Each builder is reduced to a function giving a count, so one loop can drive all three. The
    // lambdas capture by reference and run only when called, so they see the state of the
    // displayed pupil's card at that moment.
    const std::pair<const char *, TListe> listes[] = {
        {"registre",
         [&] { return int(RegistrePreparatoire(contexte, classes, eleves).Noeuds.at(0).Enfants.size()); }},
        {"echecs", [&] { return int(ListeEchecAnnuel(contexte, classes, eleves).Noeuds.size()); }},
        {"resultats", [&] { return BuildListeResultats(contexte, classes, eleves).Node(0).LineCount(); }},
    };
    // Not read before the walk: the list reads it and leaves it read.
    for (const auto &[nom, liste] : listes) {
        SCOPED_TRACE(nom);
        // The release is repeated on every pass, because the previous list leaves this card read
        // and the next one would no longer start from an empty slot.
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
        // The same address means the card was not released and read again, which would lose the
        // object being edited.
        EXPECT_EQ(affiche->GetBulletin(), vu);
    }
}

TEST_F(CartesClasseTest, AStoppedListReleasesTheCardsItRead)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    const QList<TEleve *> eleves = ElevesDe(classes);
    int position = 0;
    contexte.Progression = [&](int, int, const QString &) {
        // The second progress call throws, so the walk is cut after it has begun and not before
        // its first step.
        if (++position == 2)
            throw EAbort();
    };
    EXPECT_THROW(ListeEchecAnnuel(contexte, classes, eleves), EAbort);
    // A count still at 2 shows that no progress was reported after the exception.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(CartesLues(eleves), QStringList());
}

// The cards read ahead across classes: each class's part of a list over
// several classes is that class's list alone, and no card stays read.
TEST_F(CartesClasseTest, AListOverSeveralClassesIsEachClassesListAlone)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G")), Classe(QStringLiteral("4G")),
                                   Classe(QStringLiteral("5G"))};
    const QList<TEleve *> eleves = ElevesDe(classes);
    // Flattens a class node into one comparable string, "Texte|NomClasse|" followed by
    // "pupil:Resultat,subject=Pourcent;" for each child, so any difference in order or content
    // shows up.
    const auto texte = [](const TNoeudDocument &n) {
        QString t = n.Texte + QLatin1Char('|') + n.Champ(QStringLiteral("NomClasse")) + QLatin1Char('|');
        for (const TNoeudDocument &e : n.Enfants) {
            t += e.Texte + QLatin1Char(':') + e.Champ(QStringLiteral("Resultat"));
            for (const TNoeudDocument &m : e.Enfants)
                t += QLatin1Char(',') + m.Texte + QLatin1Char('=') + m.Champ(QStringLiteral("Pourcent"));
            t += QLatin1Char(';');
        }
        return t;
    };
    for (const int session : {1, 2}) {
        SCOPED_TRACE(session);
        contexte.Session = session;
        const TListeDeliberation ensemble = RegistrePreparatoire(contexte, classes, eleves);
        // An assertion that stops the test, because the loop below indexes the nodes by class
        // position.
        ASSERT_EQ(ensemble.Noeuds.size(), classes.size());
        int enfants = 0;
        for (qsizetype i = 0; i < classes.size(); ++i) {
            const TListeDeliberation seule = RegistrePreparatoire(contexte, {classes[i]}, ElevesDe({classes[i]}));
            ASSERT_EQ(seule.Noeuds.size(), 1);
            EXPECT_EQ(texte(ensemble.Noeuds[i]).toStdString(), texte(seule.Noeuds[0]).toStdString());
            enfants += int(ensemble.Noeuds[i].Enfants.size());
        }
        // Without this, lists with no pupils at all would compare equal and the test would prove
        // nothing.
        EXPECT_GT(enfants, 0);

        const TReportDataTree resultats = BuildListeResultats(contexte, classes, eleves);
        ASSERT_EQ(resultats.Count(), classes.size());
        for (qsizetype i = 0; i < classes.size(); ++i) {
            const TReportDataTree seul = BuildListeResultats(contexte, {classes[i]}, ElevesDe({classes[i]}));
            ASSERT_EQ(seul.Count(), 1);
            EXPECT_EQ(resultats.Node(int(i)).Values, seul.Node(0).Values);
            // The line counts must match before the loop reads the same index on both sides.
            ASSERT_EQ(resultats.Node(int(i)).LineCount(), seul.Node(0).LineCount());
            for (int l = 0; l < seul.Node(0).LineCount(); ++l)
                EXPECT_EQ(resultats.Node(int(i)).Line(l).Values, seul.Node(0).Line(l).Values);
        }
        // Checked once per session, after the combined lists and the single-class runs have all
        // used the same pupils.
        EXPECT_EQ(CartesLues(eleves), QStringList());
    }
}

} // namespace
