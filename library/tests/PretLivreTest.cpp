// The desk's writes on the database: a loan with the bill of a book for
// sale, a return with the bill's removal, each landing whole or not at all.

#include "library/PretLivre.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pret_livre_test {

constexpr int kAnnee = 2024;

// Registers the schemas from a base class so that this happens before the constructor body of
// PretLivreDb builds the TestDataModule. Listed as a member or called later in that body, it could
// come too late for the database.
struct PretSchemas
{
    PretSchemas()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterLibrarySchema();
    }
};

// Reads the first value of the query as an int; a value that does not convert gives 0, so an
// expected 0 on a plain column would also accept a NULL.
int Nombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Answers the bill's question after running `avant` (another workstation
// acting while the box is open).
class PretReponse : public ScopedMessageResponder
{
public:
    PretReponse(MessageAnswer reponse, std::function<void()> avant = {}) : m_reponse(reponse), m_avant(avant)
    {
    }
    // The text is recorded first, then `avant` runs, and only then does the answer go back:
    // whatever `avant` writes is already in the database when the calling code acts on the Yes.
    // Boxes without Yes and No get Ok, yet they still count in Questions.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        Questions << box.text;
        if (m_avant)
            m_avant();
        return box.buttons == MessageButtons::YesNo ? m_reponse : MessageAnswer::Ok;
    }
    QStringList Questions;

private:
    MessageAnswer m_reponse;
    std::function<void()> m_avant;
};

// PretSchemas stands before ::testing::Test because bases are built in the order they are listed,
// ahead of the members and the constructor body. A new fixture, and with it a new environment, is
// built for each test.
class PretLivreDb : private PretSchemas, public ::testing::Test
{
protected:
    PretLivreDb()
    {
        // Taken before anything here changes them, as the tests overwrite both globals; the
        // destructor puts them back for the next test.
        savedParams = GlobalParams;
        savedUser = CurrentUser;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnnee});
        // The hour is deliberately not midnight: a stored loan date that reads 00:00 then shows
        // that the time part was cut off.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 14, 35, 0));
        CurrentUser = UtilisateurTousDroits();
        y = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                     false);
        // Keeps the first two pupils that the school object can find. The pointers are borrowed
        // from `y`, so they must not be used after it is reset.
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < 2)
                eleves.append(y->GetEleveById(id));
        bib = std::make_unique<TBibliotheque>();
        // The two books differ in what matters to the loan: `vente` is for sale at 12.50 with
        // three copies, `pret` is not for sale and has two.
        vente = Livre(QStringLiteral("Atlas du monde"), 3, true, Currency::FromDouble(12.5));
        pret = Livre(QStringLiteral("Le Petit Prince"), 2, false);
    }
    ~PretLivreDb() override
    {
        // Both models are released while the test's user and parameters are still in force and
        // while `env` still lives, since `env` is only destroyed as a member after this body.
        bib.reset();
        y.reset();
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        // Puts back the wait that the money lock test shortens to 200, so that later tests do not
        // inherit it.
        TTransactionArgent::SetDelaiAttente(10000);
        Clock::Reset();
    }

    // The book joins `bib` before its copies are made, and the save at the end gives it the Id
    // that the SQL counts below rely on. EXPECT is used because ASSERT cannot be used in a
    // function that returns a value.
    TLivre *Livre(const QString &titre, int n, bool achat, Currency prix = {})
    {
        auto *l = new TLivre;
        l->Titre = titre;
        l->Achat = achat;
        l->Prix = prix;
        bib->Add(l);
        l->SetNombreExemplaires(n);
        EXPECT_TRUE(bib->Save());
        return l;
    }
    // Copies are numbered from 1 in the tests, so k = 1 reads item 0; pupils, in contrast, are
    // numbered from 0 in Prete, Rend and Paie.
    static TExemplaire &Ex(TLivre *l, int k) { return *l->GetExemplaires()->GetItem(k - 1); }
    TPretResultat Prete(TLivre *l, int k, int eleve)
    {
        return PreteExemplaire(*y, *l, Ex(l, k), *eleves[eleve]);
    }
    TRetourResultat Rend(TLivre *l, int k, int eleve)
    {
        return RetourneExemplaire(*y, *l, Ex(l, k).NumeroSerie, *eleves[eleve]);
    }
    // Counts through the LIVRE_ID link and not through the title, so two books with the same title
    // are told apart.
    int Frais(const TLivre *l) const
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE LIVRE_ID = %1").arg(l->Id));
    }
    int Lignes(int fraisId) const
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(fraisId));
    }
    static int PretsOuverts()
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NULL"));
    }
    // Writes the payment through a collection of its own instead of the one in `y`, which lets it
    // stand for another workstation. A failed ASSERT only leaves this helper; the calling test
    // goes on.
    void Paie(int eleve, int fraisId, double montant)
    {
        TPaiementsEleves p(kAnnee);
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleves[eleve]->ELEVE_ID;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Currency::FromDouble(montant);
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 14);
        p.AddWithoutGuard(m);
        ASSERT_TRUE(p.Save());
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> y;
    std::unique_ptr<TBibliotheque> bib;
    QList<TEleve *> eleves;
    TLivre *vente = nullptr;
    TLivre *pret = nullptr;
    TQuioGlobalParams savedParams;
    TUser savedUser;
};

// Three loans are traced: the first creates the fee and a row, the second pupil reuses the fee and
// adds a row, the third copy adds neither. That leaves one fee, two rows and three open loans.
TEST_F(PretLivreDb, ABookForSaleIsBilledOnceAndEachBorrowerOnce)
{
    const TPretResultat a1 = Prete(vente, 1, 0);
    EXPECT_TRUE(a1.FraisCree);
    EXPECT_TRUE(a1.LigneCreee);
    const TPretResultat b2 = Prete(vente, 2, 1);
    EXPECT_FALSE(b2.FraisCree);
    EXPECT_TRUE(b2.LigneCreee);
    EXPECT_EQ(b2.FraisId, a1.FraisId);
    // A second copy of the same book to the same pupil: no second row.
    const TPretResultat a3 = Prete(vente, 3, 0);
    EXPECT_FALSE(a3.LigneCreee);

    EXPECT_EQ(Frais(vente), 1);
    EXPECT_EQ(Lignes(a1.FraisId), 2);
    EXPECT_EQ(PretsOuverts(), 3);
    // The fee is checked twice, in the memory of `y` here and by SQL below, because the loan has
    // to update both.
    const TFrais *f = y->GetAllFrais()->GetFraisById(a1.FraisId);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LIBELLE, QStringLiteral("Atlas du monde"));
    EXPECT_EQ(f->MONTANT, Currency::FromDouble(12.5));
    EXPECT_EQ(f->ANNEE_SCOLAIRE, kAnnee);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MONTANT FROM FRAIS WHERE FRAIS_ID = %1").arg(a1.FraisId))
                  .toDouble(),
              12.5);
    // The loan is stored with its date only.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DATE_SORTIE FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = '%1'")
                             .arg(Ex(vente, 1).NumeroSerie))
                  .toDateTime()
                  .time(),
              QTime(0, 0));

    // A book that is not for sale bills nothing.
    const TPretResultat p = Prete(pret, 1, 0);
    // 0 stands for no fee at all; the total of 1 just below is still the fee of the book for sale.
    EXPECT_EQ(p.FraisId, 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS")), 1);
}

// A date counts in days with the time as a fraction. Twelve days before the year starts, the fee
// takes the first day; forty days after it plus 0.6 of a day, it takes day 40 with the fraction
// dropped.
TEST_F(PretLivreDb, TheFeeIsDatedTodayOrTheFirstDayOfTheYear)
{
    const TDateTime debut = y->GetDateDebutAnnee();
    ASSERT_FALSE(debut.IsZero());
    const struct
    {
        TDateTime maintenant;
        TDateTime attendue;
    } cas[] = {{TDateTime::FromDays(debut.Value() - 12 + 0.4), debut},
               {TDateTime::FromDays(debut.Value() + 40 + 0.6), TDateTime::FromDays(debut.Value() + 40)}};
    int k = 0;
    for (const auto &c : cas) {
        Clock::SetFixed(c.maintenant);
        // A fee is reused for later loans of its book, so each case needs a new book to get a
        // newly dated fee.
        TLivre *l = Livre(QStringLiteral("Dictionnaire %1").arg(++k), 1, true, Currency::FromDouble(5));
        const TPretResultat r = Prete(l, 1, 0);
        EXPECT_EQ(y->GetAllFrais()->GetFraisById(r.FraisId)->DATE_FRAIS, c.attendue) << k;
    }
}

// With PRJ_DOCUSE on, the fee receives the category, the document type, the text and the address
// flag of the letter; with it off, it has no document and empty text. The expected category is
// also the value put in LIV_CAT_VT, 0 in the first case and 7 in the second.
TEST_F(PretLivreDb, TheFeeTakesTheSchoolsCategoryAndTheBooksLetter)
{
    TDocUser *lettre = y->GetDocUsers()->FindById(111);
    ASSERT_NE(lettre, nullptr);
    // Gives the letter a known text. The expected fee holds it unchanged, with [NomLivre] still in
    // place, so the field is not filled in at the time of the loan.
    lettre->SaveContent(QByteArrayLiteral("{\\rtf1 Paiement du livre [NomLivre]}"));
    const struct
    {
        bool docuse;
        int categorie;
        int typeDocument;
        QString contenu;
        bool adresse;
    } cas[] = {{false, 0, kDocumentAucun, QString(), false},
               {true, 7, kDocumentVirement, QStringLiteral("{\\rtf1 Paiement du livre [NomLivre]}"),
                lettre->Adresse}};
    int k = 0;
    for (const auto &c : cas) {
        GlobalParams.PRJ_DOCUSE = c.docuse;
        GlobalParams.LIV_CAT_VT = c.categorie;
        TLivre *l = Livre(QStringLiteral("Grammaire %1").arg(++k), 1, true, Currency::FromDouble(8));
        const TFrais *f = y->GetAllFrais()->GetFraisById(Prete(l, 1, 0).FraisId);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->CATEGORIE_ID, c.categorie) << k;
        EXPECT_EQ(f->TYPE_DOCUMENT, c.typeDocument) << k;
        EXPECT_EQ(f->CONTENU, c.contenu) << k;
        EXPECT_EQ(f->FLG_ADRESSE, c.adresse) << k;
        EXPECT_EQ(Nombre(QStringLiteral("SELECT CATEGORIE_ID FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id)),
                  c.categorie);
    }
}

// The older fee has the title but no book. The first loan adopts it by writing LIVRE_ID; after
// that it belongs to `vente`, and a second book with the same title must get a fee of its own.
TEST_F(PretLivreDb, AnOlderFeeOfTheSameTitleIsLinkedOnceThenTheTitleNoLongerMatters)
{
    auto *ancien = new TFrais;
    ancien->LIBELLE = vente->Titre;
    ancien->MONTANT = Currency::FromDouble(11);
    ancien->ANNEE_SCOLAIRE = kAnnee;
    y->GetAllFrais()->Add(ancien);
    ASSERT_TRUE(y->GetAllFrais()->Save());

    const TPretResultat r = Prete(vente, 1, 0);
    EXPECT_FALSE(r.FraisCree);
    EXPECT_EQ(r.FraisId, ancien->Id);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT LIVRE_ID FROM FRAIS WHERE FRAIS_ID = %1").arg(ancien->Id)),
              vente->Id);

    // Another book of the same title gets a fee of its own.
    TLivre *homonyme = Livre(vente->Titre, 1, true, Currency::FromDouble(9));
    const TPretResultat h = Prete(homonyme, 1, 1);
    EXPECT_TRUE(h.FraisCree);
    EXPECT_NE(h.FraisId, ancien->Id);
    EXPECT_EQ(Lignes(ancien->Id), 1);
    EXPECT_EQ(Lignes(h.FraisId), 1);
}

TEST_F(PretLivreDb, RefusedLoansWriteNothingAndKeepNothing)
{
    // Sets the scene for the refusals: copy 1 is out to pupil 0, which explains the single open
    // loan expected after each case.
    Prete(vente, 1, 0);
    const int frais = Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE"));

    // Marked in memory only, without a save, so the refusal has to come from the copy object
    // passed to the loan.
    Ex(pret, 2).Obsolete = true;
    TUser sansFrais = UtilisateurTousDroits();
    // Clears just the bit of the fees module and leaves the other rights alone. The 1 is widened
    // to 64 bits before the shift, like the mask it is applied to.
    sansFrais.Autorisation &= ~(qint64(1) << ModuleDroit::FraisScolaire);
    const struct
    {
        const char *cas;
        TLivre *livre;
        int k, eleve;
        TUser user;
        QString message;
    } refus[] = {
        {"prêté à un autre", vente, 1, 1, UtilisateurTousDroits(), kExemplaireDejaAttribue},
        {"déjà chez lui", vente, 1, 0, UtilisateurTousDroits(), kExemplaireDejaAttribueEleve},
        {"retiré", pret, 2, 1, UtilisateurTousDroits(), MessageExemplaireRetire()},
        {"sans le droit des frais", vente, 2, 1, sansFrais, kRefusDroit},
    };
    for (const auto &c : refus) {
        CurrentUser = c.user;
        // The pupil's loans in memory are counted before the attempt, because a refusal must leave
        // no trace there either, not only in the tables.
        const int avant = eleves[c.eleve]->GetEmprunts()->Count();
        try {
            Prete(c.livre, c.k, c.eleve);
            // Reached only if the loan did not throw, so a loan wrongly accepted is reported and
            // the remaining cases still run.
            ADD_FAILURE() << c.cas;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message) << c.cas;
        }
        EXPECT_EQ(eleves[c.eleve]->GetEmprunts()->Count(), avant) << c.cas;
        EXPECT_EQ(PretsOuverts(), 1) << c.cas;
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")), frais) << c.cas;
    }
}

// While the other workstation holds the lock, the loan must give up with a database error and
// leave loans and fees untouched, in the tables and in memory. The shorter wait keeps the test
// quick.
TEST_F(PretLivreDb, ALoanWaitingForTheMoneyLockIsRefusedWhole)
{
    TTransactionArgent::SetDelaiAttente(200);
    TAutrePoste poste;
    poste.TientVerrouArgent();
    EXPECT_THROW(Prete(vente, 1, 0), EDatabaseError);
    poste.Libere();
    EXPECT_EQ(PretsOuverts(), 0);
    EXPECT_EQ(Frais(vente), 0);
    EXPECT_EQ(eleves[0]->GetEmprunts()->Count(), 0);
    EXPECT_EQ(y->GetAllFrais()->Count(), 0);
    // Once the lock is free, the same loan goes through.
    EXPECT_TRUE(Prete(vente, 1, 0).FraisCree);
}

// The bill goes only when nothing was paid and the answer is Yes. The fee itself goes with its
// last row: with one pupil billed 0 rows remain and the fee is deleted, with two pupils 1 row
// remains and the fee stays. A part payment of 4 on 20 is enough to skip the question.
TEST_F(PretLivreDb, AReturnRemovesTheBillOnlyWhenAskedAndNothingWasPaid)
{
    const struct
    {
        const char *cas;
        MessageAnswer reponse;
        bool autreEleve;
        double paye;
        TFacturationRetour attendu;
        int lignesApres;
        bool fraisReste;
        int questions;
    } cas[] = {
        {"oui, seul facturé", MessageAnswer::Yes, false, 0, TFacturationRetour::Effacee, 0, false, 1},
        {"oui, un autre facturé", MessageAnswer::Yes, true, 0, TFacturationRetour::Effacee, 1, true, 1},
        {"non", MessageAnswer::No, false, 0, TFacturationRetour::Conservee, 1, true, 1},
        {"déjà payé en partie", MessageAnswer::Yes, false, 4, TFacturationRetour::Payee, 1, true, 0},
    };
    int n = 0;
    for (const auto &c : cas) {
        TLivre *l = Livre(QStringLiteral("Manuel %1").arg(++n), 2, true, Currency::FromDouble(20));
        const int fraisId = Prete(l, 1, 0).FraisId;
        if (c.autreEleve)
            Prete(l, 2, 1);
        if (c.paye > 0)
            Paie(0, fraisId, c.paye);
        // Installed after the loans, so Questions holds only the boxes raised by the return.
        PretReponse reponse(c.reponse);
        const TRetourResultat r = Rend(l, 1, 0);
        EXPECT_EQ(r.Facturation, c.attendu) << c.cas;
        EXPECT_EQ(reponse.Questions.size(), c.questions) << c.cas;
        if (c.questions)
            EXPECT_EQ(reponse.Questions.value(0), MessageQuestionFacturation()) << c.cas;
        EXPECT_EQ(Lignes(fraisId), c.lignesApres) << c.cas;
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(fraisId)),
                  c.fraisReste ? 1 : 0)
            << c.cas;
        EXPECT_EQ(r.FraisEfface, !c.fraisReste) << c.cas;
        EXPECT_EQ(y->GetAllFrais()->GetFraisById(fraisId) != nullptr, c.fraisReste) << c.cas;
        // Whatever happens to the bill, the copy itself must be recorded as back.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = '%1' "
                                        "AND DATE_ENTREE IS NOT NULL")
                             .arg(Ex(l, 1).NumeroSerie)),
                  1)
            << c.cas;
    }
}

TEST_F(PretLivreDb, APaymentBookedWhileTheQuestionIsOpenRefusesTheWholeReturn)
{
    const int fraisId = Prete(vente, 1, 0).FraisId;
    const int eleveId = eleves[0]->ELEVE_ID;
    // The payment lands between the question and the Yes, after the return has already seen the
    // bill as unpaid. This is the moment at which the rows read earlier are out of date.
    PretReponse reponse(MessageAnswer::Yes, [&] { Paie(0, fraisId, 12.5); });
    try {
        Rend(vente, 1, 0);
        ADD_FAILURE() << "retour accepté";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("rien n'a été enregistré")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(PretsOuverts(), 1);
    EXPECT_EQ(Lignes(fraisId), 1);
    // The loan object must be open again too: a return date left in memory would make the second
    // attempt fail as already brought back.
    TEmprunt *e = eleves[0]->GetEmprunts()->FindByExemplaire(Ex(vente, 1).NumeroSerie);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->DateEntree.IsZero());
    ASSERT_NE(y->GetFraisEleves()->FindRow(fraisId, eleveId), nullptr);
    // Nothing left pending: a later save of the rows keeps the row.
    EXPECT_TRUE(y->GetFraisEleves()->Deleted.isEmpty());
    // Asked again, the paid bill is kept and the copy comes back.
    PretReponse encore(MessageAnswer::Yes);
    EXPECT_EQ(Rend(vente, 1, 0).Facturation, TFacturationRetour::Payee);
    EXPECT_EQ(PretsOuverts(), 0);
}

// Copy 2 was never lent and copy 1 has just come back, so each gets its own message. The count of
// 1 at the end is that first, valid return.
TEST_F(PretLivreDb, AReturnIsRefusedForACopyNotLentOrAlreadyBack)
{
    Prete(pret, 1, 0);
    EXPECT_EQ(Rend(pret, 1, 0).Facturation, TFacturationRetour::Aucune);
    const struct
    {
        int k;
        QString message;
    } cas[] = {{2, MessageNonEmprunte()}, {1, MessageDejaRapporte()}};
    for (const auto &c : cas) {
        try {
            Rend(pret, c.k, 0);
            ADD_FAILURE() << c.k;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NOT NULL")), 1);
}

// With `fraisBiblio` true the status decides and `paye` is ignored: status 1 gives Non although
// `paye` is true. With it false `paye` decides and the status is ignored: status 3 unpaid gives
// NON.
TEST(PretEtatPaiement, TextAndColourOfThePupilsPaymentStatus)
{
    const struct
    {
        bool fraisBiblio;
        int statut;
        bool paye;
        const char *texte;
        QColor couleur;
    } cas[] = {
        {true, 0, false, "", QColor(Qt::white)},           {true, 1, true, "Non", QColor(Qt::red)},
        {true, 2, false, "En cours", QColor(255, 128, 0)}, {true, 3, false, "Oui", QColor(0, 255, 0)},
        {false, 2, true, "OUI", QColor(0, 255, 0)},        {false, 3, false, "NON", QColor(Qt::red)},
    };
    for (const auto &c : cas) {
        const TEtatPaiementBiblio e = EtatPaiementBiblio(c.fraisBiblio, c.statut, c.paye);
        EXPECT_EQ(e.Texte, QString::fromUtf8(c.texte)) << c.statut;
        EXPECT_EQ(e.Couleur, c.couleur) << c.texte;
    }
}

} // namespace pret_livre_test
