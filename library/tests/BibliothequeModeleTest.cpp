// The library's books, copies and loans on the database: references and
// copy numbers, the loan refusals, returns, look-ups, withdrawal and
// deletion, availability, the library fee's status and the demo.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_TypeFrais.h"
#include "library/Class_Bibliotheque.h"
#include "library/DemoBibliotheque.h"
#include "library/LibrarySchema.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace bibliotheque_modele_test {

// Registers the tables from its constructor, so that a fixture deriving from it has them declared
// before its own members are built.
struct BiblioSchemas
{
    BiblioSchemas()
    {
        RegisterDemoSchema();
        RegisterLibrarySchema();
    }
};

// C++ builds base classes before members, so the schemas are registered before `env` creates the
// data module. Moving the registration into the fixture's constructor body would run it too late.
class BiblioDb : private BiblioSchemas, public ::testing::Test
{
protected:
    BiblioDb() : savedUser(CurrentUser) {}
    // Runs after a failed test too, so a test may change the current user or fix the clock without
    // restoring them itself.
    ~BiblioDb() override
    {
        CurrentUser = savedUser;
        Clock::Reset();
    }

    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }

    // A saved book of `n` copies.
    static TLivre *Livre(TBibliotheque &b, const QString &titre, int n)
    {
        // Once added, the book is left to the library `b`: tests go on using the returned pointer
        // but do not delete it, and it must not outlive `b`.
        auto *l = new TLivre;
        l->Titre = titre;
        b.Add(l);
        l->SetNombreExemplaires(n);
        EXPECT_TRUE(b.Save());
        return l;
    }

    // Works on a list of its own, so the loan reaches the database without passing through a list
    // the test already holds. A failed ASSERT leaves only this helper; the test itself goes on.
    static void Prete(int eleve, const QString &numero, TDateTime quand = TDateTime::EncodeDate(2024, 9, 5))
    {
        TEmprunts e(eleve);
        auto *p = new TEmprunt;
        p->ExemplaireNum = numero;
        p->DateSortie = quand;
        e.AddEmprunt(p);
        ASSERT_TRUE(e.Save());
    }

    // Loads the pupil's loans afresh, so it finds only a loan that was saved before. The return is
    // stamped with the clock, which a test can fix beforehand.
    static void Rend(int eleve, const QString &numero)
    {
        TEmprunts e(eleve);
        TEmprunt *p = e.FindByExemplaire(numero);
        ASSERT_NE(p, nullptr) << numero.toStdString();
        e.Retour(p);
        ASSERT_TRUE(e.Save());
    }

    // Keeps the order of the list, so the comparisons also check the order in which copies were
    // numbered.
    static QStringList Numeros(TLivre *l)
    {
        QStringList n;
        for (int i = 0; i < l->GetExemplaires()->Count(); ++i)
            n << l->GetExemplaires()->GetItem(i)->NumeroSerie;
        return n;
    }

    TestDataModule env;
    TUser savedUser;
};

TEST(BiblioTextes, BarCodeDropsTheFirstHyphenAndCopyNumbersAreThreeDigits)
{
    const struct
    {
        // The last case shows that one hyphen goes and not more: "1-2-3" becomes "12-3". A number
        // without a hyphen, or an empty one, comes back unchanged.
        const char *numero, *code;
    } cas[] = {{"000042-003", "000042003"},
               {"123456-999", "123456999"},
               {"000042", "000042"},
               {"", ""},
               {"1-2-3", "12-3"}};
    for (const auto &c : cas)
        EXPECT_EQ(CodeBarreExemplaire(QString::fromLatin1(c.numero)), QString::fromLatin1(c.code))
            << c.numero;
    // The two ends of the three-digit range: 1 is padded to 001 and 999 fills it.
    EXPECT_EQ(NumeroExemplaire(QStringLiteral("000042"), 1), QStringLiteral("000042-001"));
    EXPECT_EQ(NumeroExemplaire(QStringLiteral("000042"), 999), QStringLiteral("000042-999"));
    TExemplaire e;
    e.NumeroSerie = QStringLiteral("000042-003");
    EXPECT_EQ(e.GetCodeBarre(), QStringLiteral("000042003"));
}

TEST_F(BiblioDb, TheReferenceIsDrawnOnceFromTheGlobalCounter)
{
    // With the counter at 41 the next draw is 42, written on six digits as 000042.
    ExecSql(QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 41 WHERE NOM = 'CPT_LIVRE'"));
    TLivre l;
    EXPECT_EQ(l.GetNumeroReference(), QStringLiteral("000042"));
    // The second call returns the reference already drawn; the counter standing at 42 and not 43
    // proves that nothing more was taken.
    EXPECT_EQ(l.GetNumeroReference(), QStringLiteral("000042"));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_LIVRE'")), 42);
    // A stored reference is kept, and a later book gets the next number.
    TLivre m;
    m.NumReference = QStringLiteral("000007");
    // A book that already has a reference does not touch the counter, which is why the next book
    // gets 43 and not 44.
    EXPECT_EQ(m.GetNumeroReference(), QStringLiteral("000007"));
    TLivre n;
    EXPECT_EQ(n.GetNumeroReference(), QStringLiteral("000043"));
}

TEST_F(BiblioDb, CopiesAreNumberedUpShrinkingIsRefusedAndWithdrawnNumbersAreNotReused)
{
    ExecSql(QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 41 WHERE NOM = 'CPT_LIVRE'"));
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Atlas"), 2);
    EXPECT_EQ(Numeros(l), (QStringList{QStringLiteral("000042-001"), QStringLiteral("000042-002")}));

    // The argument is the total wanted, not the number to add: going from 2 to 4 creates copies
    // 003 and 004.
    l->SetNombreExemplaires(4);
    EXPECT_EQ(Numeros(l).mid(2), (QStringList{QStringLiteral("000042-003"), QStringLiteral("000042-004")}));
    ASSERT_TRUE(b.Save());

    try {
        // Asking for fewer copies than exist throws instead of choosing which ones to drop, and
        // the book still has its 4 copies afterwards.
        l->SetNombreExemplaires(3);
        FAIL() << "shrinking accepted";
    } catch (const ENbTotalExemplaireFaible &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Le nombre total d'exemplaire attribué est inférieur à l'existant. "
                                 "Veuillez supprimer manuellement les exemplaires obsolètes."));
    }
    EXPECT_EQ(l->CountExemplaires(), 4);
    // Asking for the total already reached is accepted and leaves the list unmodified, with
    // nothing to save.
    l->SetNombreExemplaires(4);
    EXPECT_FALSE(l->GetExemplaires()->IsModified());

    TExemplaire *quatre = l->FindExemplaire(QStringLiteral("000042-004"));
    ASSERT_NE(quatre, nullptr);
    quatre->Obsolete = true;
    // Adding a copy that is already in the list marks it for the next save without duplicating it:
    // the count read back below is still 4.
    l->GetExemplaires()->Add(quatre);
    ASSERT_TRUE(b.Save());

    // Read back from the database: the withdrawn copy still counts.
    TBibliotheque relue;
    TLivre *r = relue.FindById(l->Id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CountExemplaires(), 4);
    EXPECT_EQ(r->GetExemplaires()->CountActifs(), 3);
    r->SetNombreExemplaires(5);
    // Copy 004 is withdrawn but still holds its number, so the new copy is 005. Giving out 004
    // again would break the unique index on NUMERO_SERIE.
    EXPECT_EQ(r->GetExemplaires()->GetItem(4)->NumeroSerie, QStringLiteral("000042-005"));
    ASSERT_TRUE(relue.Save());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(l->Id)), 5);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE FLG_OBSOLETE = 1")), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NUM_REFERENCE FROM BIBLIOTHEQUE")).toString().trimmed(),
              QStringLiteral("000042"));
}

TEST_F(BiblioDb, EveryColumnComesBackAndATitleIsRequired)
{
    TBibliotheque b;
    auto *a = new TAuteur;
    a->Nom = QStringLiteral("Amélie Nothomb");
    b.GetAuteurs()->Add(a);
    // The author is saved before the books that point to it, so its id exists when they are
    // written.
    ASSERT_TRUE(b.GetAuteurs()->Save());

    for (const char *titre : {"", "   "}) {
        auto *vide = new TLivre;
        vide->Titre = QString::fromLatin1(titre);
        try {
            // Spaces alone count as no title. The refused book does not join the list, so the test
            // still has to delete it.
            b.Add(vide);
            FAIL() << "blank title accepted";
        } catch (const ENomObligatoire &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Un livre doit obligatoirement porter un titre."));
        }
        EXPECT_EQ(b.Count(), 0);
        delete vide;
    }

    const struct
    {
        const char *titre;
        bool avecAuteur, nonRepris, achat, obsolete;
        TTypeLivre type;
        // Prices are given as text with a decimal comma, so the case also covers
        // Currency::FromString on that form.
        const char *prix;
    } cas[] = {{"Stupeur et tremblements", true, false, false, false, TTypeLivre::Bibliotheque, "8,5"},
               {"Cahier de néerlandais", false, true, true, false, TTypeLivre::Autre, "6,25"},
               {"Vieux manuel", false, false, false, true, TTypeLivre::Manuel, "0"}};
    for (const auto &c : cas) {
        auto *l = new TLivre;
        l->Titre = QString::fromUtf8(c.titre);
        l->Auteur = c.avecAuteur ? a : nullptr;
        l->NonRepris = c.nonRepris;
        l->Achat = c.achat;
        l->Obsolete = c.obsolete;
        l->TypeLivre = c.type;
        l->Prix = Currency::FromString(QString::fromLatin1(c.prix));
        b.Add(l);
        l->SetNombreExemplaires(1);
    }
    ASSERT_TRUE(b.Save());
    // The stored forms: NON_REPRIS the text "1", the other flags 1, none NULL.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE NON_REPRIS = '1'")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE NON_REPRIS IS NULL")), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE FLG_ACHAT IS NULL")), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE AUTEUR_ID IS NULL")), 2);
    // A type left NULL by another program reads as a manual.
    ExecSql(QStringLiteral("UPDATE BIBLIOTHEQUE SET TYPE_LIVRE = NULL WHERE TITRE = 'Vieux manuel'"));

    TBibliotheque r;
    ASSERT_EQ(r.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Book i is compared with case i, so the test also relies on the books being read back in
        // the order they were created.
        const auto &c = cas[i];
        const TLivre *l = r.GetItem(i);
        EXPECT_EQ(l->Titre, QString::fromUtf8(c.titre));
        EXPECT_EQ(l->Auteur != nullptr, c.avecAuteur) << c.titre;
        if (l->Auteur)
            EXPECT_EQ(l->Auteur->Nom, QStringLiteral("Amélie Nothomb"));
        EXPECT_EQ(l->NonRepris, c.nonRepris) << c.titre;
        EXPECT_EQ(l->Achat, c.achat) << c.titre;
        EXPECT_EQ(l->Obsolete, c.obsolete) << c.titre;
        EXPECT_EQ(l->TypeLivre, c.type) << c.titre;
        EXPECT_EQ(l->Prix, Currency::FromString(QString::fromLatin1(c.prix))) << c.titre;
        EXPECT_EQ(l->NumReference.size(), 6);
    }
    // An author that is gone leaves the book without one.
    ExecSql(QStringLiteral("DELETE FROM AUTEURS"));
    TBibliotheque sansAuteur;
    // The first book is the one that had an author. Its row still carries the old AUTEUR_ID, which
    // no longer matches an author and so gives a null pointer.
    EXPECT_EQ(sansAuteur.GetItem(0)->Auteur, nullptr);
    EXPECT_EQ(sansAuteur.GetAuteurs()->FillStrings().size(), 0);
}

TEST_F(BiblioDb, LoanRefusalsComeInOrderAndNothingIsAdded)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Grammaire"), 3);
    const QString un = l->GetExemplaires()->GetItem(0)->NumeroSerie;
    const QString deux = l->GetExemplaires()->GetItem(1)->NumeroSerie;
    Prete(7, un);

    // Both lists are read after the loan was saved: pupil 7's already holds copy `un`, pupil 8's
    // is empty. The same number is therefore refused for two different reasons.
    TEmprunts e7(7);
    TEmprunts e8(8);
    const struct
    {
        const char *nom;
        TEmprunts *liste;
        QString numero;
        QString message;
    } cas[] = {
        {"blank", &e8, QStringLiteral("   "), QStringLiteral("Un exemplaire doit être assigné à l'élève.")},
        // The same pupil's own list is checked before the database.
        {"same pupil", &e7, un, QStringLiteral("Cet exemplaire est déjà attribué à cet élève.")},
        {"another pupil", &e8, un, QStringLiteral("Cet exemplaire a déjà été attribué à un élève.")},
    };
    for (const auto &c : cas) {
        // A loan on the stack is possible here because a refused loan is not kept by the list; had
        // it been accepted, the list would hold a dangling pointer.
        TEmprunt p;
        p.ExemplaireNum = c.numero;
        const int avant = c.liste->Count();
        try {
            c.liste->AddEmprunt(&p);
            ADD_FAILURE() << c.nom << " accepted";
        } catch (const Exception &ex) {
            EXPECT_EQ(ex.Message(), c.message) << c.nom;
        }
        EXPECT_EQ(c.liste->Count(), avant) << c.nom;
    }
    // The messages were checked above; these two cases check the exception types, which callers
    // can catch separately. A new TEmprunt has no copy number.
    EXPECT_THROW(
        {
            TEmprunt p;
            e8.AddEmprunt(&p);
        },
        EExemplaireRequis);
    EXPECT_THROW(
        {
            TEmprunt p;
            p.ExemplaireNum = un;
            e8.AddEmprunt(&p);
        },
        EExemplaireAttribue);

    // This loan is accepted and stays in the list, so it is allocated with new and not deleted
    // here.
    auto *ok = new TEmprunt;
    ok->ExemplaireNum = deux;
    EXPECT_EQ(e8.AddEmprunt(ok), ok);
    // The question is put to the database: pupil 7's saved loan is seen from pupil 8's list, while
    // pupil 8's own new loan is not seen until it is saved.
    EXPECT_TRUE(e8.IsExemplaireEmprunte(un));
    EXPECT_FALSE(e8.IsExemplaireEmprunte(deux)); // not saved yet
    ASSERT_TRUE(e8.Save());
    EXPECT_TRUE(e8.IsExemplaireEmprunte(deux));
}

TEST_F(BiblioDb, AReturnDatesTheLoanKeepsTheRowAndFreesTheCopy)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Le chien jaune"), 2);
    const QString un = l->GetExemplaires()->GetItem(0)->NumeroSerie;
    const QString deux = l->GetExemplaires()->GetItem(1)->NumeroSerie;
    // Stamped with its time at the desk, stored with its date only.
    Prete(5, un, TDateTime::EncodeDateTime(2024, 10, 3, 14, 35, 0));
    Prete(5, deux);
    EXPECT_EQ(b.FindEmprunteur(un), 5);

    // Fixes the moment of the return, so that the stamped time can be compared exactly.
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 11, 20, 9, 15, 0));
    TEmprunts e(5);
    ASSERT_EQ(e.CountEnCours(), 2);
    TEmprunt *p = e.FindByExemplaire(un);
    ASSERT_NE(p, nullptr);
    // The loan was made at 14:35, but the list was read from the database, where only the day is
    // kept.
    EXPECT_EQ(p->DateSortie, TDateTime::EncodeDate(2024, 10, 3));
    e.Retour(p);
    // In memory the return keeps its hour until the list is reloaded; the column read at the end
    // of the test holds the day alone.
    EXPECT_EQ(p->DateEntree, TDateTime::EncodeDateTime(2024, 11, 20, 9, 15, 0));
    EXPECT_EQ(e.CountEnCours(), 1);
    EXPECT_EQ(e.Count(), 2); // kept in the list until reloaded
    ASSERT_TRUE(e.Save());

    // -1 stands for nobody, whether the copy came back or the number does not exist.
    EXPECT_EQ(b.FindEmprunteur(un), -1);
    EXPECT_EQ(b.FindEmprunteur(deux), 5);
    EXPECT_EQ(b.FindEmprunteur(QStringLiteral("999999-001")), -1);
    // A fresh list holds open loans only, so it has 1 entry, while the table still has 2 rows: a
    // return dates the row and does not delete it.
    EXPECT_EQ(TEmprunts(5).Count(), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE")), 2);
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT DATE_ENTREE FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NOT NULL"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsDateTime(), TDateTime::EncodeDate(2024, 11, 20));
    // Lent again to another pupil once back.
    Prete(6, un);
    EXPECT_EQ(b.FindEmprunteur(un), 6);

    // A loan without a copy number cannot be returned either, and raises the same exception as
    // when it is added.
    TEmprunt vide;
    EXPECT_THROW(e.Retour(&vide), EExemplaireRequis);
}

TEST_F(BiblioDb, BookOfACopyNumberWithdrawnOrNot)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Atlas"), 2);
    TLivre *m = Livre(b, QStringLiteral("Lexique"), 1);
    // The mark is set on the book and not on its copy, then saved; the copy's number must still
    // lead to the book.
    m->Obsolete = true;
    b.Add(m);
    ASSERT_TRUE(b.Save());
    EXPECT_EQ(b.FindByNumeroSerie(l->GetExemplaires()->GetItem(1)->NumeroSerie), l);
    EXPECT_EQ(b.FindByNumeroSerie(m->GetExemplaires()->GetItem(0)->NumeroSerie), m);
    EXPECT_EQ(b.FindByNumeroSerie(QStringLiteral("000000-001")), nullptr);
    // A number holding a quote is a value, not SQL.
    EXPECT_EQ(b.FindByNumeroSerie(QStringLiteral("' OR 1=1 --")), nullptr);
    EXPECT_EQ(b.FindEmprunteur(QStringLiteral("' OR 1=1 --")), -1);
}

TEST_F(BiblioDb, EverLentBooksAreWithdrawnTheOthersDeleted)
{
    TBibliotheque b;
    TLivre *jamais = Livre(b, QStringLiteral("Jamais prêté"), 2);
    TLivre *rendu = Livre(b, QStringLiteral("Prêté puis rendu"), 3);
    TLivre *nouveau = new TLivre;
    nouveau->Titre = QStringLiteral("Pas encore enregistré");
    b.Add(nouveau);
    // The ids are noted beforehand because deletion takes `jamais` out of the library, after which
    // the pointer must not be used.
    const int idJamais = jamais->Id;
    const int idRendu = rendu->Id;
    const QString numero = rendu->GetExemplaires()->GetItem(1)->NumeroSerie;
    Prete(9, numero);
    // The loan is closed again, so HasEmprunts has to look at past loans as well as open ones.
    Rend(9, numero);

    EXPECT_FALSE(b.HasEmprunts(jamais));
    EXPECT_TRUE(b.HasEmprunts(rendu));
    // A book that was not saved yet has no copies on loan, and the question must still get an
    // answer.
    EXPECT_FALSE(b.HasEmprunts(nouveau));

    // This book was lent once, so its three copies and the book itself are marked withdrawn, and
    // it stays in the library under the same pointer.
    b.DeleteLivre(rendu);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1 AND FLG_OBSOLETE = 1")
                   .arg(idRendu)),
        3);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT FLG_OBSOLETE FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(idRendu)), 1);
    EXPECT_TRUE(rendu->Obsolete);
    EXPECT_EQ(b.FindById(idRendu), rendu);

    // Nothing was ever lent here, so the book and both its copies leave the database and the list.
    b.DeleteLivre(jamais);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(idJamais)),
              0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(idJamais)),
              0);
    EXPECT_EQ(b.FindById(idJamais), nullptr);
    // The history still resolves its copy to the withdrawn book.
    EXPECT_EQ(TBibliotheque().FindByNumeroSerie(numero)->Id, idRendu);
}

TEST_F(BiblioDb, BooksAndTheirCopiesLandTogether)
{
    TBibliotheque b;
    TLivre *premier = Livre(b, QStringLiteral("Premier"), 1);
    // A second book given the same reference: its copy's number is taken.
    auto *doublon = new TLivre;
    doublon->Titre = QStringLiteral("Doublon");
    // Copy numbers are built from the reference, so both books would have a copy ending in -001
    // with the same prefix. The unique index refuses the second one.
    doublon->NumReference = premier->NumReference;
    b.Add(doublon);
    doublon->SetNombreExemplaires(1);
    EXPECT_ANY_THROW(b.Save());
    // The second book's own row must vanish with its copy, which holds only if both are written in
    // one transaction.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES")), 1);
    // The failed book is back to an unsaved state, without an id and marked as new, and does not
    // pass for a stored one.
    EXPECT_EQ(doublon->Id, -1);
    EXPECT_EQ(doublon->State, osNew);
}

TEST_F(BiblioDb, AFailedDeletionWritesNothing)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Protégé"), 2);
    TUser lecture = UtilisateurTousDroits();
    // Clears the single bit of the lending module and leaves the other rights in place, so the
    // refusal can come from that right alone.
    lecture.Autorisation &= ~(qint64(1) << ModuleDroit::PretLivre);
    CurrentUser = lecture;
    EXPECT_THROW(b.DeleteLivre(l), EDroitRefuse);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES")), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE")), 1);
    // The refusal must also leave the book in the list, under the same pointer.
    EXPECT_EQ(b.FindById(l->Id), l);
}

TEST_F(BiblioDb, AvailabilityLeavesOutLentAndWithdrawnCopies)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Manuel"), 5);
    TLivre *autre = Livre(b, QStringLiteral("Autre"), 2);
    auto num = [&](int i) { return l->GetExemplaires()->GetItem(i)->NumeroSerie; };
    // Copies 0 and 1 stay out, 2 comes back, 3 is never lent and 4 is withdrawn. The loan of the
    // other book must not be counted.
    Prete(1, num(0));
    Prete(2, num(1));
    Prete(3, num(2));
    Rend(3, num(2));
    Prete(1, autre->GetExemplaires()->GetItem(0)->NumeroSerie);
    l->GetExemplaires()->GetItem(4)->Obsolete = true;
    l->GetExemplaires()->Add(l->GetExemplaires()->GetItem(4));
    ASSERT_TRUE(b.Save());

    // Starts at -1, a value no count can give, so the checks prove that both outputs were written.
    int disponibles = -1;
    int pretes = -1;
    b.CountDisponibles(l, disponibles, pretes);
    EXPECT_EQ(pretes, 2);
    // 5 copies less 2 on loan less 1 withdrawn leaves 2.
    EXPECT_EQ(disponibles, 2); // the returned one and the fourth; not the withdrawn fifth
    TLivre etranger;
    // For a book that is not in the library both outputs are set to 0 and do not keep the 2 and 2
    // of the previous call.
    b.CountDisponibles(&etranger, disponibles, pretes);
    EXPECT_EQ(disponibles, 0);
    EXPECT_EQ(pretes, 0);
}

TEST_F(BiblioDb, BooksOnLoanAndBorrowersOfReturnableBooks)
{
    TBibliotheque b;
    TLivre *zoo = Livre(b, QStringLiteral("Zoologie"), 2);
    TLivre *atlas = Livre(b, QStringLiteral("Atlas"), 2);
    TLivre *cahier = Livre(b, QStringLiteral("Cahier"), 2);
    Livre(b, QStringLiteral("Jamais sorti"), 1);
    // Marks the book as one that is not taken back, which the lists of returnable books below must
    // leave out.
    cahier->NonRepris = true;
    b.Add(cahier);
    ASSERT_TRUE(b.Save());
    Prete(11, zoo->GetExemplaires()->GetItem(0)->NumeroSerie, TDateTime::EncodeDate(2024, 9, 2));
    Prete(12, zoo->GetExemplaires()->GetItem(1)->NumeroSerie, TDateTime::EncodeDate(2024, 9, 4));
    Prete(13, atlas->GetExemplaires()->GetItem(0)->NumeroSerie);
    Rend(13, atlas->GetExemplaires()->GetItem(0)->NumeroSerie);
    Prete(14, cahier->GetExemplaires()->GetItem(0)->NumeroSerie);

    QStringList ids;
    // Atlas came back and the last book never left, so two remain. Zoologie was created first yet
    // comes second, which shows the sort by title.
    EXPECT_EQ(b.ListLivresEmpruntesIds(ids), 2);
    EXPECT_EQ(ids, (QStringList{QString::number(cahier->Id), QString::number(zoo->Id)})); // by title

    QList<QPair<QString, TLivre *>> livres;
    // With false, books not to be returned are left out and only Zoologie remains; with true,
    // Cahier is counted as well.
    EXPECT_EQ(b.ListLivresEmpruntes(livres, false), 1);
    EXPECT_EQ(livres.value(0).second, zoo);
    livres.clear();
    EXPECT_EQ(b.ListLivresEmpruntes(livres, true), 2);

    // The old entry checks that the list is emptied before it is filled.
    QStringList eleves{QStringLiteral("vieux")};
    // Pupil 13 gave the book back and pupil 14 has one that is not to be returned, so only 11 and
    // 12 are left.
    EXPECT_EQ(b.ListEmprunteurs(eleves), 2);
    EXPECT_EQ(eleves, (QStringList{QStringLiteral("11"), QStringLiteral("12")}));

    QStringList qui;
    QList<TDateTime> quand;
    QStringList quoi;
    // The three lists run in parallel: entry i of each one describes the same loan.
    b.ListEmpruntsLivre(qui, quand, quoi, zoo);
    EXPECT_EQ(qui, (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    EXPECT_EQ(quand,
              (QList<TDateTime>{TDateTime::EncodeDate(2024, 9, 2), TDateTime::EncodeDate(2024, 9, 4)}));
    EXPECT_EQ(quoi, (QStringList{zoo->GetExemplaires()->GetItem(0)->NumeroSerie,
                                 zoo->GetExemplaires()->GetItem(1)->NumeroSerie}));
}

TEST_F(BiblioDb, WritesNeedTheLibraryRight)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // These cases lack something other than the library right, so they say nothing about the
        // writes tested here.
        if (u.manque == TManqueDroit::Finance || u.manque == TManqueDroit::Compte ||
            u.manque == TManqueDroit::AnneePassee)
            continue;
        TUser user = u.user;
        // For the user who lacks a module, the module taken away must be the lending one, or the
        // save would be allowed.
        if (u.manque == TManqueDroit::Module)
            user.Autorisation &= ~(qint64(1) << ModuleDroit::PretLivre);
        CurrentUser = user;
        TBibliotheque b;
        auto *l = new TLivre;
        l->Titre = QString::fromUtf8(u.nom);
        // Adding raises nothing for any of these users: the right is asked when saving, so the
        // refusals are expected there.
        b.Add(l);
        TEmprunts e(3);
        auto *p = new TEmprunt;
        p->ExemplaireNum = QString::fromUtf8(u.nom);
        e.AddEmprunt(p);
        if (u.manque == TManqueDroit::Rien) {
            EXPECT_TRUE(b.Save()) << u.nom;
            EXPECT_TRUE(e.Save()) << u.nom;
        } else {
            EXPECT_THROW(b.Save(), EDroitRefuse) << u.nom;
            EXPECT_THROW(e.Save(), EDroitRefuse) << u.nom;
        }
    }
    CurrentUser = savedUser;
    // Each save that was allowed leaves one row, so a count of 1 shows that one user could write
    // and that the refused saves left nothing behind.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE")), 1);
}

TEST_F(BiblioDb, TheFeeKeepsItsBook)
{
    TAllFrais frais(2024);
    auto *f = new TFrais;
    f->LIBELLE = QStringLiteral("Cahier de néerlandais");
    f->ANNEE_SCOLAIRE = 2024;
    f->FLG_PRETDULIVRE = true;
    f->LIVRE_ID = 77;
    auto *g = new TFrais;
    g->LIBELLE = QStringLiteral("Piscine");
    g->ANNEE_SCOLAIRE = 2024;
    frais.Add(f);
    frais.Add(g);
    ASSERT_TRUE(frais.Save());
    // The swimming fee has no book, and its LIVRE_ID of 0 is stored as NULL; it reads back as 0
    // below.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE LIVRE_ID IS NULL")), 1);
    TAllFrais relus(2024);
    EXPECT_EQ(relus.FindByLibelle(QStringLiteral("Cahier de néerlandais"))->LIVRE_ID, 77);
    EXPECT_EQ(relus.FindByLibelle(QStringLiteral("Piscine"))->LIVRE_ID, 0);
}

TEST_F(BiblioDb, LibraryFeeStatusFromDueAndPaid)
{
    // Pupil 1 owes two library fees (10 and 5) and a fee of another kind.
    ExecSql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, MONTANT, FLG_PRETDULIVRE, ANNEE_SCOLAIRE, "
                           "TYPE_FRAIS) VALUES (301, 'Livre A', 10, 1, 2024, 0)"));
    ExecSql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, MONTANT, FLG_PRETDULIVRE, ANNEE_SCOLAIRE, "
                           "TYPE_FRAIS) VALUES (302, 'Livre B', 5, 1, 2024, 0)"));
    ExecSql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, MONTANT, FLG_PRETDULIVRE, ANNEE_SCOLAIRE, "
                           "TYPE_FRAIS) VALUES (303, 'Piscine', 40, 0, 2024, 0)"));
    int ligne = 500;
    for (int frais : {301, 302, 303})
        ExecSql(
            QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID) VALUES (%1, 1, %2)")
                .arg(++ligne)
                .arg(frais));
    int paiement = 700;
    const auto paie = [&](int fraisId, const char *montant) {
        ExecSql(
            QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                           "DATE_PAIEMENT, FRAIS_ID, ANNEE_SCOLAIRE) VALUES (%1, 1, %2, 1, '2024-10-01', %3, "
                           "2024)")
                .arg(++paiement)
                .arg(QString::fromLatin1(montant))
                .arg(fraisId));
    };
    const auto statut = [](int eleveId) {
        // A new pupil object each time, so the status is worked out from the rows as they stand
        // and not from values loaded earlier.
        TEleve e(2024);
        e.ELEVE_ID = eleveId;
        return e.GetStatutFraisBiblio();
    };
    EXPECT_EQ(statut(2), 0); // no library fee
    // Fee 303 is not marked as a library fee, so the 40 paid on it leaves the status at 1.
    paie(303, "40");         // another fee's payment does not count
    EXPECT_EQ(statut(1), 1);
    paie(301, "10");
    // 10 paid out of the 15 due for the two books is a part payment; the 5 that follows completes
    // it and gives 3.
    EXPECT_EQ(statut(1), 2);
    paie(302, "5");
    EXPECT_EQ(statut(1), 3);
}

TEST_F(BiblioDb, PupilsLoansAreKeptUntilReleased)
{
    TBibliotheque b;
    TLivre *l = Livre(b, QStringLiteral("Atlas"), 2);
    Prete(4, l->GetExemplaires()->GetItem(0)->NumeroSerie);
    TEleve e(2024);
    e.ELEVE_ID = 4;
    TEmprunts *emprunts = e.GetEmprunts();
    EXPECT_EQ(emprunts->Count(), 1);
    EXPECT_EQ(emprunts->EleveId, 4);
    Prete(4, l->GetExemplaires()->GetItem(1)->NumeroSerie);
    // The second loan was saved through another list, so the pupil's kept list still shows 1.
    // Releasing it makes the next call read both.
    EXPECT_EQ(e.GetEmprunts()->Count(), 1);
    e.ReleaseEmprunts();
    EXPECT_EQ(e.GetEmprunts()->Count(), 2);
}

TEST_F(BiblioDb, TheDemoLendsAndWithdraws)
{
    const SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    BuildDemoBibliotheque(2024, school.studentIds);
    TBibliotheque b;
    // The demo figures are mostly lower bounds, so books and loans can be added without breaking
    // the test; only the number of books for sale is exact.
    EXPECT_GE(b.Count(), 6);
    int achats = 0;
    for (int i = 0; i < b.Count(); ++i)
        achats += b.GetItem(i)->Achat ? 1 : 0;
    EXPECT_EQ(achats, 1);
    EXPECT_GT(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NULL")), 5);
    EXPECT_GT(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NOT NULL")), 0);
    EXPECT_GT(Nombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE FLG_OBSOLETE = 1")), 0);
    QStringList eleves;
    EXPECT_GT(b.ListEmprunteurs(eleves), 1);
    // Each borrower must be a pupil of the fixture, since a loan to an unknown id would show
    // nobody at the desk.
    for (const QString &id : eleves)
        EXPECT_TRUE(school.studentIds.contains(id.toInt())) << id.toStdString();
}

} // namespace bibliotheque_modele_test
