// The tabs of the pupil record (family accounts, exits, document log) ask
// for the change right only; the trace of a document sent asks for nothing.

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "model/student/Class_Sorties.h"
#include "model/student/tests/StudentFixture.h"

#include <functional>

namespace {

// The exit and document counts filter on this pupil, so the writes under test must use the same
// identifier for the count to move.
constexpr int kEleveDossier = 5151;
constexpr int kAnneeDossier = 2025;

// The program's trace of a letter sent to the pupil.
void JournalLettre(const QString &nom)
{
    // ASSERT_TRUE leaves only this helper when it fails. The calling test goes on, and its own
    // count check then fails as well.
    TEleve eleve(kAnneeDossier);
    eleve.ELEVE_ID = kEleveDossier;
    ASSERT_TRUE(eleve.AjouteDocument(nom, tcLettre, 0, Day(2026, 2, 3)));
}

// One way of writing to the record: ecrit does the write under the current session, and lit counts
// the rows it touches, read before and after.
struct TCheminDossier
{
    const char *nom;
    std::function<void(int n)> ecrit;
    QString lit;
    // Left empty, it tests false in the loop and is skipped. Only the deletion needs it, to have a
    // row to remove.
    std::function<void()> prepare = {}; // as the program, before
};

} // namespace

using DroitsDossier = StudentDb;

TEST_F(DroitsDossier, TheRecordsTabsAskForTheChangeRight)
{
    const QString eleve = QString::number(kEleveDossier);
    const TCheminDossier chemins[] = {
        {"compte d'une famille",
         [](int n) {
             TParents comptes;
             auto *p = new TParent;
             p->CODE_LOGIN = QStringLiteral("famille%1").arg(n);
             p->NOM = QStringLiteral("DURANT");
             comptes.Add(p);
             comptes.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM PARENT")},
        {"lien d'une famille",
         [](int n) {
             TParentsEleves liens;
             auto *l = new TParentEleve;
             l->ELEVE_ID = kEleveDossier;
             l->PARENT_ID = n;
             l->FLG_STATUT = true;
             liens.Add(l);
             liens.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE")},
        {"sorte de sortie",
         [](int n) {
             TLibSorties sortes;
             auto *s = new TSortie;
             s->LIBELLE = QStringLiteral("Sortie %1").arg(n);
             s->CODE_SORTIE = QStringLiteral("S%1").arg(n);
             s->TYPE_SORTIE = 2;
             sortes.Add(s);
             sortes.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM TYPE_SORTIE")},
        {"sortie de l'élève",
         [](int n) {
             TSortiesEleve sorties(kEleveDossier);
             sorties.Ajoute(n);
             sorties.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM SORTIE_ELEVE WHERE ELEVE_ID = ") + eleve},
        {"document du journal supprimé",
         [](int) {
             // The number is ignored. GetItem(0) needs at least one document, which JournalLettre
             // has just added.
             TDocumentsEleve journal(kEleveDossier, kAnneeDossier);
             journal.Delete(journal.GetItem(0));
             journal.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = ") + eleve,
         [] { JournalLettre(QStringLiteral("Lettre à supprimer")); }},
    };
    // Runs on over the paths and the users, refused attempts included, so no login or code comes
    // twice: the first family is famille1, the next famille2.
    int n = 0;
    for (const TCheminDossier &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            // Must come before both the count and the user's session: the letter is then part of
            // avant, and a deletion takes the count from, say, 1 back to 0.
            if (c.prepare)
                c.prepare();
            const QString avant = Scalar(c.lit).toString();
            SessionDroits session(u.user);
            if (RefuseAttendu(u.manque, {})) {
                try {
                    c.ecrit(++n);
                    // Reached only when the write raised nothing. The failure isn't fatal, so the
                    // count below is still compared.
                    ADD_FAILURE() << "written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(Scalar(c.lit).toString(), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(++n));
                // Only a difference is asked for, because four paths add a row and the deletion
                // removes one.
                EXPECT_NE(Scalar(c.lit).toString(), avant);
            }
        }
}

// Whoever may send a document gets its trace, a teacher (no right) too.
TEST_F(DroitsDossier, TheTraceOfADocumentSentAsksForNothing)
{
    TUser prof;
    prof.SessionOuverte = true;
    QList<TUtilisateurDroits> utilisateurs = UtilisateursDroits();
    // A user with nothing set but the open session, added to the shared list.
    utilisateurs << TUtilisateurDroits{"professeur", TManqueDroit::Modification, prof};
    const QString compte =
        QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(kEleveDossier);
    for (const TUtilisateurDroits &u : utilisateurs) {
        SCOPED_TRACE(u.nom);
        // Counted again for each user, since the traces pile up: the second user starts from the
        // row left by the first.
        const int avant = Scalar(compte).toInt();
        SessionDroits session(u.user);
        JournalLettre(QStringLiteral("Convocation"));
        EXPECT_EQ(Scalar(compte).toInt(), avant + 1);
    }
}
