// Bank lines between two workstations: a file memorised on both, a line
// assigned or re-assigned on both, each once after the other (the second
// read what it shows before the first's commit) and while the other holds
// the money lock; a file listing a credit twice; an older database that
// already holds a credit twice.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/AttributionVirements.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/FeesSchema.h"
#include "fees/ReservationsBancaires.h"
#include "fees/tests/DeuxPostesExtraits.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kAnneeConc = DeuxPostesExtraits::kAnnee;

// A credit of the file: a fee top-up (code 20000) of `eleve`, or free text.
TExtrait CreditConc(const char *payeur, int jour, double euros, int eleve)
{
    TExtrait l;
    l.DONNEUR_ORDRE = QString::fromUtf8(payeur);
    l.DATE_VIREMENT = TDateTime::EncodeDate(kAnneeConc, 10, jour);
    l.MONTANT = Currency::FromDouble(euros);
    l.COMMUNICATION = eleve > 0 ? GetCommunicationStructuree(20000, eleve)
                                : QStringLiteral("Voyage de %1").arg(l.DONNEUR_ORDRE);
    l.NUM_CPT_DONNEUR = QStringLiteral("BE68 5390 0754 %1").arg(jour, 4, 10, QLatin1Char('0'));
    l.NUM_COMPTE = QStringLiteral("BE00 ECOLE");
    return l;
}

// One workstation's import window: its years and the year's lines read when
// the file was opened, each credit matched as the window matches it.
struct PosteConc
{
    explicit PosteConc(const QList<TExtrait> &fichier)
        : y(AnneeSecretariat(kAnneeConc)), y1(AnneeSecretariat(kAnneeConc - 1)),
          extraits(std::make_unique<TExtraits>(kAnneeConc))
    {
        y->GetPaiementsEleves();
        // The new lines join the year's lines when memorised, as the
        // window's do.
        QList<TExtrait *> nouvelles;
        for (const TExtrait &c : fichier) {
            TLigneImport rangee;
            if (TExtrait *stockee = extraits->FindSame(c)) {
                rangee.Movement = stockee;
            } else if (extraits->FindSameInPreviousYear(c)) {
                rangee.Etat = TEtatMouvement::AnneeAnterieure;
            } else {
                auto *l = new TExtrait(c);
                l->Id = -1;
                l->AJOUTER_PAR = QStringLiteral("SECR");
                rangee.Movement = l;
                nouvelles << l;
            }
            rangees << rangee;
        }
        for (TExtrait *l : nouvelles)
            extraits->Add(l);
    }
    TResultatMemorisation Memorise()
    {
        return SaveAndBookMovements({y.get(), y1.get(), nullptr, extraits.get()}, rangees);
    }

    std::unique_ptr<TEcole> y, y1;
    std::unique_ptr<TExtraits> extraits;
    QList<TLigneImport> rangees;
};

class ExtraitsConcurrence : public DeuxPostesExtraits
{
protected:
    ExtraitsConcurrence() : DeuxPostesExtraits({}, 3) {}

    // The bank lines and what books them, as stored: "lines | line: pupil
    // amount, ..." by line.
    static QString Argent()
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT e.DONNEUR_ORDRE, p.ELEVE_ID, p.MONTANT, p.ANNEE_SCOLAIRE FROM EXTRAITS e "
                           "JOIN FRAIS_PAIEMENT p "
                           "ON p.EXTRAIT_ID = e.EXTRAIT_ID ORDER BY e.EXTRAIT_ID, p.FRAIS_PAIEMENT_ID"));
        q.Open();
        QStringList payes;
        for (; !q.Eof(); q.Next())
            payes << QStringLiteral("%1: %2 %3 %4")
                         .arg(q.Fields(0).AsString())
                         .arg(q.Fields(1).AsInteger())
                         .arg(FormatMontant00(q.Fields(2).AsCurrency()))
                         .arg(q.Fields(3).AsInteger());
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")).toString() +
               QStringLiteral(" | ") + payes.join(QStringLiteral(", "));
    }
    static int Stocke(const TExtrait &credit, int annee = kAnneeConc)
    {
        TExtraits lignes(annee);
        auto *l = new TExtrait(credit);
        l->Id = -1;
        lignes.Add(l);
        EXPECT_TRUE(lignes.Save());
        return l->Id;
    }
};

} // namespace

// The other workstation memorised three of the file's credits after this one
// opened it: they are neither stored nor booked again, the fourth is, and
// the window is told how many were skipped and shows what the other made of
// them.
TEST_F(ExtraitsConcurrence, AFileMemorisedOnAnotherWorkstationMeanwhileIsStoredAndBookedOnce)
{
    ASSERT_EQ(eleves.size(), 3);
    const QList<TExtrait> fichier{CreditConc("Dupont", 2, 25, eleves[0]),
                                  CreditConc("Martin", 3, 70, eleves[1]), CreditConc("Lambert", 4, 12.5, 0),
                                  CreditConc("Petit", 5, 40, eleves[2])};
    PosteConc ici(fichier);
    autre->Execute([&] {
        PosteConc la(fichier.mid(0, 3));
        const TResultatMemorisation r = la.Memorise();
        EXPECT_EQ(r.Nouvelles, 3);
        EXPECT_EQ(r.Reservation.Comptabilises, 2);
    });

    const TResultatMemorisation r = ici.Memorise();
    EXPECT_EQ(r.DejaMemorises, 3);
    EXPECT_EQ(r.Nouvelles, 1);
    EXPECT_EQ(r.Reservation.Comptabilises, 1);
    EXPECT_EQ(r.Reservation.Inconnus, 0);
    EXPECT_TRUE(
        r.Messages().contains(QStringLiteral("3 mouvements avaient déjà été mémorisés par un autre poste.")))
        << r.Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Argent(),
              QStringLiteral("4 | Dupont: %1 25,00 € 2024, Martin: %2 70,00 € 2024, Petit: %3 40,00 € 2024")
                  .arg(eleves[0])
                  .arg(eleves[1])
                  .arg(eleves[2]));
    const struct
    {
        TEtatMouvement etat;
        int eleve;
    } vues[] = {{TEtatMouvement::Comptabilise, eleves[0]},
                {TEtatMouvement::Comptabilise, eleves[1]},
                {TEtatMouvement::Inconnu, 0},
                {TEtatMouvement::Comptabilise, eleves[2]}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(ici.rangees[i].Movement, nullptr);
        EXPECT_GT(ici.rangees[i].Movement->Id, 0);
        EXPECT_EQ(ici.rangees[i].Etat, vues[i].etat);
        EXPECT_EQ(ici.rangees[i].EleveId, vues[i].eleve);
    }
    // The year's lines hold each credit once.
    EXPECT_EQ(ici.extraits->Count(), 4);
}

// The other workstation is memorising the same file: this one waits, is
// refused in French with nothing written and its window as it was; once the
// other has committed, memorising stores and books nothing twice.
TEST_F(ExtraitsConcurrence, WhileAnotherWorkstationMemorisesTheFileTheSecondIsRefusedThenSkipsItsLines)
{
    ASSERT_EQ(eleves.size(), 3);
    const QList<TExtrait> fichier{CreditConc("Dupont", 2, 25, eleves[0]),
                                  CreditConc("Martin", 3, 70, eleves[1])};
    TTransactionArgent::SetDelaiAttente(300);
    PosteConc ici(fichier);
    autre->TientVerrouArgent([&] { EXPECT_EQ(PosteConc(fichier).Memorise().Nouvelles, 2); });

    EXPECT_EQ(MessageLeve([&] { ici.Memorise(); }), MessageVerrouArgent());
    EXPECT_EQ(Argent(), QStringLiteral("0 | "));
    for (const TLigneImport &r : std::as_const(ici.rangees)) {
        ASSERT_NE(r.Movement, nullptr);
        EXPECT_EQ(r.Movement->Id, -1);
        EXPECT_EQ(r.Movement->State, osNew);
    }

    autre->Valide();
    const TResultatMemorisation r = ici.Memorise();
    EXPECT_EQ(r.DejaMemorises, 2);
    EXPECT_EQ(r.Nouvelles, 0);
    EXPECT_EQ(r.Reservation.Comptabilises, 0);
    EXPECT_EQ(
        Argent(),
        QStringLiteral("2 | Dupont: %1 25,00 € 2024, Martin: %2 70,00 € 2024").arg(eleves[0]).arg(eleves[1]));
}

// A file that lists a credit twice stores and books it once; both rows show
// the one line.
TEST_F(ExtraitsConcurrence, AFileListingACreditTwiceStoresAndBooksItOnce)
{
    ASSERT_EQ(eleves.size(), 3);
    TExtrait sixPlus = CreditConc("Dupont", 2, 25, eleves[0]);
    sixPlus.COMMUNICATION = sixPlus.COMMUNICATION.replace(QStringLiteral("+++"), QStringLiteral("++++++"));
    PosteConc ici({CreditConc("Dupont", 2, 25, eleves[0]), CreditConc("Martin", 3, 70, eleves[1]), sixPlus});
    const TResultatMemorisation r = ici.Memorise();
    EXPECT_EQ(r.Nouvelles, 2);
    EXPECT_EQ(r.Identiques, 1);
    EXPECT_EQ(r.Reservation.Comptabilises, 2);
    EXPECT_EQ(ici.rangees[2].Movement, ici.rangees[0].Movement);
    EXPECT_EQ(
        Argent(),
        QStringLiteral("2 | Dupont: %1 25,00 € 2024, Martin: %2 70,00 € 2024").arg(eleves[0]).arg(eleves[1]));
}

// A line assigned by hand, or booked to a fee, on the other workstation after
// this one showed it unknown, or while it holds the lock: the second is
// refused in French and the line pays one pupil once.
TEST_F(ExtraitsConcurrence, ALineBookedOnAnotherWorkstationIsNotBookedTwice)
{
    ASSERT_EQ(eleves.size(), 3);
    TTransactionArgent::SetDelaiAttente(300);
    using TReserve = std::function<void(TEcole &, TExtrait &, int eleve)>;
    const struct
    {
        const char *nom;
        TReserve reserve;
        QString refus;
    } chemins[] = {
        {"by hand",
         [](TEcole &y, TExtrait &l, int eleve) {
             EXPECT_TRUE(AttribueMouvement(y, l, {.Module = 1, .EleveId = eleve}).Fait);
         },
         MessageMouvementDejaAttribue()},
        {"fee booking",
         [](TEcole &y, TExtrait &l, int eleve) { y.EnregistrePaiementFraisExtrait(0, eleve, l); },
         MessageExtraitDejaComptabilise()},
    };
    int jour = 1;
    for (const auto &c : chemins) {
        for (const bool verrou : {false, true}) {
            SCOPED_TRACE(std::string(c.nom) + (verrou ? ", lock held" : ", committed before"));
            const int id = Stocke(CreditConc("Lambert", ++jour, 30, 0));
            // This workstation shows the line unknown, its year's payments read.
            auto y = AnneeSecretariat(kAnneeConc);
            y->GetPaiementsEleves();
            TExtraits lignes(kAnneeConc);
            TExtrait *ligne = lignes.FindById(id);
            ASSERT_NE(ligne, nullptr);
            const auto autreReserve = [&] {
                auto ya = AnneeSecretariat(kAnneeConc);
                TExtraits la(kAnneeConc);
                c.reserve(*ya, *la.FindById(id), eleves[0]);
            };
            const auto paiements = [id] {
                return FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1")
                                      .arg(id))
                    .toInt();
            };
            if (verrou) {
                autre->TientVerrouArgent(autreReserve);
                EXPECT_EQ(MessageLeve([&] { c.reserve(*y, *ligne, eleves[1]); }), MessageVerrouArgent());
                EXPECT_EQ(paiements(), 0);
                autre->Valide();
            } else {
                autre->Execute(autreReserve);
            }
            EXPECT_EQ(MessageLeve([&] { c.reserve(*y, *ligne, eleves[1]); }), c.refus);
            EXPECT_EQ(paiements(), 1);
            EXPECT_EQ(FirstValue(
                          QStringLiteral("SELECT ELEVE_ID FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
                          .toInt(),
                      eleves[0]);
            // The year's payments are read again: the line shows booked.
            EXPECT_EQ(y->GetTypeExtrait(id), 1);
        }
    }
}

// A line of last year re-assigned into this year on the other workstation
// after this one showed it: the second re-assignment is refused, the line is
// booked once, in this year.
TEST_F(ExtraitsConcurrence, ALineReassignedOnAnotherWorkstationIsNotReassignedAgain)
{
    ASSERT_EQ(eleves.size(), 3);
    TTransactionArgent::SetDelaiAttente(300);
    int jour = 1;
    for (const bool verrou : {false, true}) {
        SCOPED_TRACE(verrou ? "lock held" : "committed before");
        const int id = Stocke(CreditConc("Lambert", ++jour, 30, 0), kAnneeConc - 1);
        {
            TPaiementsEleves avant(kAnneeConc - 1);
            auto *p = new TPaiementEleve;
            p->ELEVE_ID = eleves[0];
            p->MONTANT = Currency::FromDouble(30);
            p->TYPE_PAIEMENT = kPaiementFraisVirement;
            p->EXTRAIT_ID = id;
            p->DATE_PAIEMENT = TDateTime::EncodeDate(kAnneeConc - 1, 10, jour);
            avant.AddWithoutGuard(p);
            ASSERT_TRUE(avant.Save());
        }
        auto y = AnneeSecretariat(kAnneeConc);
        TExtraits lignes(kAnneeConc - 1);
        TExtrait *ligne = lignes.FindById(id);
        ASSERT_NE(ligne, nullptr);
        const auto reattribue = [id](TExtraits &l, TExtrait &ligne, TEcole &annee, int eleve) {
            const TResultatReattribution r = ReassignMovement(l, ligne, 1, {.Module = 1, .EleveId = eleve},
                                                              kAnneeConc, ReservationDansAnnee(annee), false);
            EXPECT_TRUE(r.Fait) << r.Message.toStdString() << " " << id;
        };
        const auto autreReattribue = [&] {
            auto ya = AnneeSecretariat(kAnneeConc);
            TExtraits la(kAnneeConc - 1);
            reattribue(la, *la.FindById(id), *ya, eleves[2]);
        };
        const auto etat = [id]() -> QString {
            return FirstValue(
                       QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
                       .toString() +
                   QLatin1Char(' ') +
                   FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1")
                                  .arg(id))
                       .toString() +
                   QLatin1Char(' ') +
                   FirstValue(
                       QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS WHERE EXTRAIT_ID = %1").arg(id))
                       .toString();
        };
        if (verrou) {
            autre->TientVerrouArgent(autreReattribue);
            EXPECT_EQ(MessageLeve([&] { reattribue(lignes, *ligne, *y, eleves[1]); }), MessageVerrouArgent());
            EXPECT_EQ(etat(), QStringLiteral("1 %1 %2").arg(eleves[0]).arg(kAnneeConc - 1));
            autre->Valide();
        } else {
            autre->Execute(autreReattribue);
        }
        EXPECT_EQ(MessageLeve([&] { reattribue(lignes, *ligne, *y, eleves[1]); }),
                  MessageMouvementDejaAttribue());
        EXPECT_EQ(etat(), QStringLiteral("1 %1 %2").arg(eleves[2]).arg(kAnneeConc));
    }
}

// An older database where two workstations stored a credit twice: the check
// keeps both rows, names the credit once in the technical log and leaves the
// unique identity for later; memorising goes on, the credit is not stored a
// third time. Once resolved, the next check makes the identity unique and a
// line stored twice is refused, not passed for saved.
TEST_F(ExtraitsConcurrence, AnOlderDatabaseHoldingACreditTwiceKeepsWorking)
{
    ASSERT_EQ(eleves.size(), 3);
    TDatabase &db = *DataModule1->DBItm;
    const QString index =
        TestDatabase::UsesPostgres()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE UPPER(indexname) = 'UX_EXTRAITS_1'")
            : QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'UX_EXTRAITS_1'");
    const QString rapports =
        QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE TYPE_LOG = %1 AND TYPE_ACTION = %2")
            .arg(kLogExtraitsEnDoubleType)
            .arg(kLogExtraitsEnDoubleAction);
    ASSERT_EQ(FirstValue(index).toInt(), 1);
    const TExtrait deuxFois = CreditConc("Dupont", 2, 25.5, eleves[0]);
    // Opened before the credit was stored, twice, by two older workstations.
    PosteConc ici({deuxFois, CreditConc("Petit", 5, 40, eleves[2])});
    ExecSql(QStringLiteral("DROP INDEX UX_EXTRAITS_1"));
    const int premier = Stocke(deuxFois);
    Stocke(deuxFois);
    Stocke(CreditConc("Martin", 3, 70, eleves[1]));
    // As a database of the version before holds them.
    ExecSql(QStringLiteral("UPDATE EXTRAITS SET CLE_MOUVEMENT = NULL, REF_MOUVEMENT = NULL"));
    ExecSql(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 4 WHERE MODULE = 'fees'"));
    ExecSql(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_THROW(Schema::Ensure(db));
        EXPECT_EQ(FirstValue(index).toInt(), 0);
        ASSERT_EQ(FirstValue(rapports).toInt(), 1);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT MESSAGE FROM LOG_TECHNIQUE")).toString(),
                  QStringLiteral(
                      "Mouvements bancaires en double, gardés : Dupont, 02/10/2024, 25,50 € (2 lignes)"));
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS WHERE CLE_MOUVEMENT IS NULL")).toInt(),
            0);
    }

    // The credit stored twice is skipped, the new one stored and booked.
    const TResultatMemorisation r = ici.Memorise();
    EXPECT_EQ(r.DejaMemorises, 1);
    EXPECT_EQ(r.Nouvelles, 1);
    EXPECT_EQ(r.Reservation.Comptabilises, 1);
    EXPECT_EQ(ici.rangees[0].Movement->Id, premier);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")).toInt(), 4);
    EXPECT_EQ(Argent(), QStringLiteral("4 | Petit: %1 40,00 € 2024").arg(eleves[2]));

    ExecSql(QStringLiteral("DELETE FROM EXTRAITS WHERE EXTRAIT_ID <> %1 AND DONNEUR_ORDRE = 'Dupont'")
                .arg(premier));
    ASSERT_NO_THROW(Schema::Ensure(db));
    EXPECT_EQ(FirstValue(index).toInt(), 1);
    TExtraits lignes(kAnneeConc);
    auto *encore = new TExtrait(deuxFois);
    encore->Id = -1;
    lignes.Add(encore);
    EXPECT_ANY_THROW(lignes.Save());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")).toInt(), 3);
}
