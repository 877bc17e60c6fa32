// The meal money recaps of a period: the global recap's rows, and the
// accounting recap's payers, columns, bank lines booked to nobody, money
// booked on another year, totals and both prints' data trees.

#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/RecapsRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Registers the fees tables from a constructor, so that a class can have it done before a later
// base is built. PaiementFrais writes to one of those tables, FRAIS_PAIEMENT.
struct RecapsRepasSchemaFrais
{
    RecapsRepasSchemaFrais() { RegisterFeesSchema(); }
};

// Amounts are compared as text with four decimals, such as "42.0000" for 42 euros, so a failed
// comparison prints a readable figure.
std::string RecapsRepasTexte(Currency c)
{
    return c.ToSqlText().toStdString();
}

} // namespace

// The order of the bases matters: C++ builds them as listed, so the fees schema is registered
// before the RepasAnneeDb constructor creates the test data module, as that constructor does for
// its own schemas. Swapping them would register the fees tables too late for it.
class RecapsRepasDb : private RecapsRepasSchemaFrais, public RepasAnneeDb
{
protected:
    // Runs once the base has saved GlobalParams, so the two settings changed here are undone by
    // the base destructor. The checks are EXPECT because GoogleTest's fatal assertions cannot be
    // used in a constructor. Three staff members are required because the accounting tests index
    // staffIds from 0 to 2.
    RecapsRepasDb()
    {
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.NOM_ECOLE = QStringLiteral("École du Centre");
        ecole = LoadYear();
        // One pupil comes from a class whose code starts with P and the other from a class whose
        // code starts with a digit. The site filter test needs them on different sites.
        a = PupilOfClass(*ecole, 'P');
        b = PupilOfClass(*ecole, '1');
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        EXPECT_GE(school.staffIds.size(), 3);
    }

    // The hour is added as a fraction of a day: Jan(9, 18) is 9 January plus 0.75, thus 18:00.
    static TDateTime Jan(int d, int h = 0) { return Day(2025, 1, d) + (h / 24.0); }

    // One row to store, written by callers with designated initialisers. These must follow the
    // order of declaration, so moving a field here breaks the calls that name it.
    struct PaiementFixture
    {
        // Callers set either eleve or personnel and leave the other at 0. The amount is in cents
        // and negative for a refund or an outgoing transfer.
        int eleve = 0, personnel = 0, type = 0, centimes = 0;
        TDateTime quand;
        // Defaults to the loaded school year; a payment booked on the previous one passes kYear -
        // 1.
        int annee = kYear;
        bool remboursement = false, cpas = false;
        // Identifiers, with 0 for no link. The extrait is the bank line the payment was booked
        // from, as returned by Ligne.
        int parent = 0, lie = 0, extrait = 0;
    };

    // Writes the row with plain SQL instead of going through the payment classes, so a test can
    // store any combination, including a transfer linked one way only.
    void Paiement(const PaiementFixture &p)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT, MONTANT, "
            "DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, FLG_CPAS, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "EXTRAIT_ID) VALUES (:iId, :iEleve, :iPersonnel, :iType, :cMontant, :dQuand, :iAnnee, :iRemb, :iCpas, "
            ":iParent, :iLie, :iExtrait)"));
        // Incremented before use, so the first payment of a test gets identifier 1.
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++prochainPaiement);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(p.eleve);
        q.ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(p.personnel);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(p.type);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(p.centimes));
        q.ParamByName(QStringLiteral("dQuand")).SetAsDateTime(p.quand);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(p.annee);
        q.ParamByName(QStringLiteral("iRemb")).SetAsInteger(p.remboursement ? 1 : 0);
        q.ParamByName(QStringLiteral("iCpas")).SetAsInteger(p.cpas ? 1 : 0);
        q.ParamByName(QStringLiteral("iParent")).SetAsInteger(p.parent);
        q.ParamByName(QStringLiteral("iLie")).SetAsInteger(p.lie);
        q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(p.extrait);
        q.ExecSQL();
    }

    // Stores one bank line through its own short-lived collection and returns its identifier,
    // which a payment can then carry as its extrait. A line that no payment refers to stays
    // unattributed.
    int Ligne(const char *donneur, TDateTime quand, int centimes, bool ignore = false,
              const QString &compte = QStringLiteral("BE01"))
    {
        TExtraits lignes(kYear);
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QString::fromUtf8(donneur);
        e->DATE_VIREMENT = quand;
        e->MONTANT = Cents(centimes);
        e->FLG_IGNORE = ignore;
        e->NUM_COMPTE = compte;
        lignes.Add(e);
        EXPECT_TRUE(lignes.Save());
        // Read after Save and while the local collection still exists, since the line was handed
        // over to it.
        return e->Id;
    }

    // Books a bank line on a school fee, which takes it out of the unattributed ones. The
    // identifier 9001 is fixed, so call this once per test; the amount of 12 matches the 1200 cent
    // line it is used with.
    static void PaiementFrais(int eleve, int extrait)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                                   "DATE_PAIEMENT, FRAIS_ID, EXTRAIT_ID, ANNEE_SCOLAIRE) VALUES (9001, :iEleve, 12, 1, "
                                   ":dQuand, 0, :iExtrait, :iAnnee)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dQuand")).SetAsDateTime(Jan(7));
        q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extrait);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    // Being a member of the derived class, the school is destroyed before the base's test data
    // module.
    std::unique_ptr<TEcole> ecole;
    // Borrowed from the loaded school and valid only as long as it is; the fixture never deletes
    // them.
    TEleve *a = nullptr, *b = nullptr;
    int prochainPaiement = 0;
};

// ---------------------------------------------------------------------------
// Global recap

// Every row of both groups, in order, over each kind of meal and payment:
// year transfers fill the rows of the previous year, transfers between
// accounts count nowhere, the last day counts whole.
TEST_F(RecapsRepasDb, GlobalRecapRowsOfBothGroups)
{
    const int e = a->ELEVE_ID, f = b->ELEVE_ID, s = school.staffIds[0];
    // Adds a meal to the loaded school only; nothing is stored until the Save below. The cost is
    // given by the test and not taken from the catalogue. The lambda hides the fixture member of
    // the same name, hence this->repas.
    auto repas = [&](int eleve, int personnel, TDateTime jour, int centimes, bool facturer = false) {
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = this->repas.id;
        r->DATE_REPAS = jour;
        r->COUT = Cents(centimes);
        r->FLG_FACTURER = facturer;
        ecole->GetRepasEleves()->Add(r);
    };
    repas(e, 0, Jan(6), 350);
    repas(f, 0, Jan(7), 350);
    repas(e, 0, Jan(7), 400, true);
    // A pupil's meal at zero cost lands in the "élèves internes" row, although b is not the
    // fixture's boarder: the cost decides, not the pupil.
    repas(f, 0, Jan(8), 0);
    repas(0, s, Jan(8), 420);
    repas(0, s, Jan(9), 0);
    repas(e, 0, Jan(10), 350); // after the period
    ASSERT_TRUE(ecole->GetRepasEleves()->Save());
    Paiement({.eleve = e, .type = 1, .centimes = 5000, .quand = Jan(6)});
    Paiement({.eleve = f, .type = 0, .centimes = -800, .quand = Jan(7), .remboursement = true});
    Paiement({.eleve = f, .type = 1, .centimes = 3000, .quand = Jan(7), .cpas = true});
    // The period ends at Jan(9), which is midnight at the start of that day. This payment at 18:00
    // must still count, which gives the 2000 cents expected for staff.
    Paiement({.personnel = s, .type = 0, .centimes = 2000, .quand = Jan(9, 18)}); // evening of the last day
    Paiement({.personnel = s, .type = 0, .centimes = -500, .quand = Jan(8), .remboursement = true});
    // Year transfers are split by sign and by kind of person. The positive ones make 2000 + 1200 =
    // 3200, the negative ones -300 - 100 = -400, and together 2800 over four payments.
    Paiement({.eleve = e, .type = kPaiementRepasTransfertAnnee, .centimes = 2000, .quand = Jan(6)});
    Paiement({.eleve = f, .type = kPaiementRepasTransfertAnnee, .centimes = -300, .quand = Jan(6)});
    Paiement({.personnel = s, .type = kPaiementRepasTransfertAnnee, .centimes = 1200, .quand = Jan(6)});
    Paiement({.personnel = s, .type = kPaiementRepasTransfertAnnee, .centimes = -100, .quand = Jan(6)});
    // The two halves of a transfer between accounts. No expected row holds 900 or -900, and the
    // counts would change if either were taken in.
    Paiement({.eleve = e, .type = kPaiementRepasTransfert, .centimes = 900, .quand = Jan(8)});
    Paiement({.eleve = f, .type = kPaiementRepasTransfert, .centimes = -900, .quand = Jan(8)});
    Paiement({.eleve = e, .type = 0, .centimes = 7777, .quand = Jan(10)}); // after the period
    ecole->ReleaseRepas();

    const QList<TGroupeRecapGlobalRepas> groupes = BuildRecapRepas(*ecole, Jan(6), Jan(9));
    ASSERT_EQ(groupes.size(), 2);
    EXPECT_EQ(groupes[0].Libelle, QStringLiteral("Statistiques des repas"));
    EXPECT_EQ(groupes[1].Libelle, QStringLiteral("Statistiques financières"));
    // One expected row: its label, how many meals or payments it counts, and their sum in cents.
    struct Attendu
    {
        const char *libelle;
        int nombre, centimes;
    };
    // The last row adds up the five above: 2 + 1 + 1 + 1 + 1 = 6 meals and 700 + 400 + 0 + 420 + 0
    // = 1520 cents. The meal of 10 January is in none of them.
    const std::vector<Attendu> repasAttendus{
        {"Repas consommés par les élèves", 2, 700},
        {"Repas consommés par les élèves et facturés à un organisme", 1, 400},
        {"Repas consommés des élèves internes", 1, 0},
        {"Repas consommés par le personnel", 1, 420},
        {"Repas gratuits pour le personnel", 1, 0},
        {"Total des repas", 6, 1520},
    };
    // Labels are matched to the character, spacing and spelling included, so tidying one here
    // makes the test fail. The three closing totals cover the year transfers only, not the
    // payments and refunds in the first five rows.
    const std::vector<Attendu> argentAttendu{
        {"Montants payés par les parents", 1, 5000},
        {"Montants remboursés aux élèves", 1, -800},
        {"Montants payés par un organisme extérieur", 1, 3000},
        {"Montants payés par le personnel", 1, 2000},
        {"Montants remboursés au personnel", 1, -500},
        {"Montants des transferts positifs des élèves de l'année précédente", 1, 2000},
        {"Montants des transferts négatifs des élèves de  l'année précédente", 1, -300},
        {"Montants des transferts positifs du personnel de l'année précédente", 1, 1200},
        {"Montants des transferts négatifs du personnel de l'année précédente", 1, -100},
        {"Total des montants positifs transférés de l'année précédente", 2, 3200},
        {"Total des montants négatif transférés de l'année précédente", 2, -400},
        {"Total des montants transférés de l'année précédente", 4, 2800},
    };
    // The ASSERT leaves only this lambda when the sizes differ, which keeps the loop from indexing
    // past the end of the rows; the other group is still compared.
    auto compare = [](const TGroupeRecapGlobalRepas &g, const std::vector<Attendu> &attendus) {
        ASSERT_EQ(g.Lignes.size(), qsizetype(attendus.size()));
        for (size_t i = 0; i < attendus.size(); ++i) {
            // Adds the expected label to a failure message, since the checks below are shared by
            // all the rows.
            SCOPED_TRACE(attendus[i].libelle);
            EXPECT_EQ(g.Lignes[qsizetype(i)].Libelle, QString::fromUtf8(attendus[i].libelle));
            EXPECT_EQ(g.Lignes[qsizetype(i)].Nombre, attendus[i].nombre);
            EXPECT_EQ(RecapsRepasTexte(g.Lignes[qsizetype(i)].Total), RecapsRepasTexte(Cents(attendus[i].centimes)));
        }
    };
    compare(groupes[0], repasAttendus);
    compare(groupes[1], argentAttendu);

    // An inverted period: every row at zero.
    for (const TGroupeRecapGlobalRepas &g : BuildRecapRepas(*ecole, Jan(9), Jan(6)))
        for (const TLigneRecapGlobalRepas &l : g.Lignes) {
            SCOPED_TRACE(l.Libelle.toStdString());
            EXPECT_EQ(l.Nombre, 0);
            EXPECT_TRUE(l.Total.IsZero());
        }
}

// Needs no database, as both functions work on their arguments alone.
TEST(RecapsRepasTextes, QuantityAndPeriod)
{
    EXPECT_EQ(QuantiteRecapRepas(0), QStringLiteral("x 0"));
    EXPECT_EQ(QuantiteRecapRepas(12), QStringLiteral("x 12"));
    const TDateTime lundi = TDateTime::EncodeDate(2025, 1, 6);
    // Noon of the same Monday is still one day, so a single date is printed; the time of day must
    // not turn it into a range.
    EXPECT_EQ(PeriodeRecapRepas(lundi, lundi + 0.5), QStringLiteral("Du lundi 6 janvier"));
    EXPECT_EQ(PeriodeRecapRepas(lundi, lundi + 3), QStringLiteral("Du lundi 6 janvier au jeudi 9 janvier"));
}

// ---------------------------------------------------------------------------
// Accounting recap

class RecapComptableRepasDb : public RecapsRepasDb
{
protected:
    // Stores a set of payments and bank lines shared by the accounting tests, with amounts chosen
    // so that a wrongly counted one shows in a total. Changing any of them means recomputing the
    // expected figures in all three tests.
    RecapComptableRepasDb()
    {
        const int e = a->ELEVE_ID, f = b->ELEVE_ID;
        s1 = school.staffIds[0];
        s2 = school.staffIds[1];
        s3 = school.staffIds[2];
        // Pupil a: 10 cash, 20 by transfer, 5 at the kiosk, 7 from another
        // account; what is not counted beside.
        Paiement({.eleve = e, .type = 0, .centimes = 1000, .quand = Jan(6)});
        Paiement({.eleve = e, .type = 1, .centimes = 2000, .quand = Jan(7)});
        // At 17:00 on the last day, so it is counted only if that day is taken whole. It is also
        // the only pupil payment in the one-day case.
        Paiement({.eleve = e, .type = 4, .centimes = 500, .quand = Jan(9, 17)});
        // Counted as a transfer because both links are set. The payments stored here are numbered
        // from 1 and do not reach 40, so neither link names one of them.
        Paiement({.eleve = e, .type = 5, .centimes = 700, .quand = Jan(8), .parent = 40, .lie = 41});
        Paiement({.eleve = e, .type = 5, .centimes = 400, .quand = Jan(8), .parent = 40}); // linked one way
        // Left out of the cash column: pupil a stays at 10.0000 and does not drop to 7.0000.
        Paiement({.eleve = e, .type = 0, .centimes = -300, .quand = Jan(8), .remboursement = true});
        Paiement({.eleve = e, .type = 2, .centimes = 900, .quand = Jan(8)});                   // online
        Paiement({.eleve = e, .type = kPaiementRepasTransfertAnnee, .centimes = 600, .quand = Jan(8)});
        Paiement({.eleve = e, .type = 0, .centimes = 9900, .quand = Jan(10)}); // after the period
        // Pupil b paid in the period, but on another year: listed at zero.
        Paiement({.eleve = f, .type = 1, .centimes = 1500, .quand = Jan(7), .annee = kYear - 1});
        // Staff: cash and kiosk; kiosk only; a refund only.
        Paiement({.personnel = s1, .type = 0, .centimes = 1500, .quand = Jan(6)});
        Paiement({.personnel = s1, .type = 4, .centimes = 600, .quand = Jan(7)});
        // Staff member s2 has no cash or transfer payment, yet gets a row with 8.0000 in the kiosk
        // column.
        Paiement({.personnel = s2, .type = 4, .centimes = 800, .quand = Jan(7)});
        Paiement({.personnel = s3, .type = 0, .centimes = -200, .quand = Jan(7), .remboursement = true});

        // The only line that ends up unattributed: inside the period, not ignored and referred to
        // by no payment.
        libre = Ligne("Payeur inconnu", Jan(7), 4200);
        Ligne("Ligne ignorée", Jan(7), 1100, true);
        const int frais = Ligne("Frais scolaires", Jan(7), 1200);
        PaiementFrais(e, frais);
        // The bank line falls in the period but its payment is dated 20 December. The link alone
        // makes it attributed, while the payment stays out of the staff's transfer column, which
        // remains at zero.
        const int personnel = Ligne("Membre du personnel", Jan(8), 1500);
        Paiement({.personnel = s1, .type = 1, .centimes = 1500, .quand = Day(2024, 12, 20), .extrait = personnel});
        Ligne("Hors période", Jan(12), 5000);
        // A line of the period whose payment belongs to the previous school year. It feeds the
        // other-year sum, with the 2.50 line below: 33.00 + 2.50 = 35.50. The 15.00 that b paid on
        // that year without a bank line is not in that sum.
        const int autreAnnee = Ligne("Autre année", Jan(8), 3300);
        Paiement({.eleve = f, .type = 1, .centimes = 3300, .quand = Day(2024, 6, 1), .annee = kYear - 1,
                  .extrait = autreAnnee});
        // On another account than the rest and on the last day, so it tells apart both the account
        // case and the one-day case.
        autreCompte = Ligne("Autre compte", Jan(9), 250, false, QStringLiteral("BE99"));
        Paiement({.eleve = f, .type = 1, .centimes = 250, .quand = Day(2024, 6, 2), .annee = kYear - 1,
                  .extrait = autreCompte});
        // Created last, once every bank line is stored, because the recap takes its lines from
        // this collection.
        lignes = std::make_unique<TExtraits>(kYear);
    }

    // Uses the current lignes member, so a test can replace the collection first and call this
    // again.
    TRecapComptableRepas Recap(TDateTime debut, TDateTime fin, const QString &site = QString(),
                               bool kiosque = true)
    {
        return RefreshRecapComptableRepas(*ecole, *lignes, debut, fin, site, kiosque);
    }

    // "libellé: espèces/virement/borne/transfert/total" for every row, in order.
    static std::vector<std::string> Lignes(const TRecapComptableRepas &r)
    {
        // Gives the columns in the fixed order cash, bank transfer, kiosk, account transfer,
        // total. The total is the recap's own figure, not a sum made here, so a wrong one is not
        // hidden.
        auto texte = [](const QString &libelle, const TTotauxRecapRepas &t) {
            return libelle.toStdString() + ": " + RecapsRepasTexte(t.Liquide) + "/" + RecapsRepasTexte(t.Virement) +
                   "/" + RecapsRepasTexte(t.Borne) + "/" + RecapsRepasTexte(t.Transfert) + "/" +
                   RecapsRepasTexte(t.Total);
        };
        std::vector<std::string> v;
        for (const TSectionRecapComptableRepas &s : r.Sections) {
            // The section's line comes before its rows, which are indented by two spaces. A
            // section without rows gives this line alone, as the other-year one does.
            v.push_back(texte(s.Libelle, s.Totaux));
            for (const TLigneRecapComptableRepas &l : s.Lignes)
                v.push_back("  " + texte(l.Libelle, l.Totaux));
        }
        v.push_back(texte(QStringLiteral("Total"), r.Totaux));
        return v;
    }

    // Builds last name, space, first name, the label expected for staff rows. An unknown
    // identifier gives an empty text and no null access.
    std::string Nom(int staffId) const
    {
        TPersonnel *p = ecole->GetPersonnels()->GetById(staffId);
        return p ? QString(p->Nom + QLatin1Char(' ') + p->Prenom).toStdString() : std::string();
    }

    int s1 = 0, s2 = 0, s3 = 0, libre = 0, autreCompte = 0;
    // Held by pointer so that PeriodSiteAndAccount can swap in the collection limited to one
    // account.
    std::unique_ptr<TExtraits> lignes;
};

// Per-type columns of pupils and staff, the staff paying only at the kiosk
// listed, the refund-only one not, the bank lines booked to nobody (not the
// ignored one, nor those of a fee, of a staff member or of another year), the
// other-year sum and the totals.
TEST_F(RecapComptableRepasDb, ColumnsSectionsAndTotals)
{
    const std::string an = a->GetNomPrenom().toStdString(), bn = b->GetNomPrenom().toStdString();
    const TRecapComptableRepas r = Recap(Jan(6), Jan(9));
    // The grand total adds up the section lines column by column: cash 10 + 15 = 25, bank transfer
    // 20 + 0 + 42 + 35.5 = 97.5, kiosk 5 + 14 = 19, account transfer 7, in all 148.5. Staff member
    // s3, who only has a refund, has no row.
    const std::vector<std::string> attendu{
        "Élèves: 10.0000/20.0000/5.0000/7.0000/42.0000",
        "  " + an + ": 10.0000/20.0000/5.0000/7.0000/42.0000",
        "  " + bn + ": 0.0000/0.0000/0.0000/0.0000/0.0000",
        "Personnels: 15.0000/0.0000/14.0000/0.0000/29.0000",
        "  " + Nom(s1) + ": 15.0000/0.0000/6.0000/0.0000/21.0000",
        "  " + Nom(s2) + ": 0.0000/0.0000/8.0000/0.0000/8.0000",
        "Mouvements non attribués: 0.0000/42.0000/0.0000/0.0000/42.0000",
        "  Payeur inconnu: 0.0000/42.0000/0.0000/0.0000/42.0000",
        "Paiements attribués a une autre année scolaire: 0.0000/35.5000/0.0000/0.0000/35.5000",
        "Total: 25.0000/97.5000/19.0000/7.0000/148.5000",
    };
    EXPECT_EQ(Lignes(r), attendu);
    EXPECT_EQ(RecapsRepasTexte(r.NonAttribue), "42.0000");
    EXPECT_EQ(RecapsRepasTexte(r.AutreAnnee), "35.5000");
    ASSERT_NE(r.Section(TSectionRecapRepas::NonAttribue), nullptr);
    EXPECT_TRUE(r.Section(TSectionRecapRepas::NonAttribue)->RougeSurBlanc);
    // The row leads back to its bank line: the identifier must be the one Ligne returned for the
    // unknown payer.
    EXPECT_EQ(r.Section(TSectionRecapRepas::NonAttribue)->Lignes.at(0).Extrait->Id, libre);

    // Without kiosk payments in the year the column is hidden: the grand
    // total leaves it out too, the rows keep their figures.
    const TRecapComptableRepas sansBorne = Recap(Jan(6), Jan(9), QString(), false);
    EXPECT_EQ(RecapsRepasTexte(sansBorne.Totaux.Borne), "0.0000");
    // The full total less the kiosk column: 148.5 - 19 = 129.5.
    EXPECT_EQ(RecapsRepasTexte(sansBorne.Totaux.Total), "129.5000");
    std::vector<std::string> lignesSans = Lignes(sansBorne), lignesAvec = Lignes(r);
    // Drops the closing "Total" line from both lists, the only one that may differ. What remains
    // must be equal, kiosk figures included.
    lignesSans.pop_back();
    lignesAvec.pop_back();
    EXPECT_EQ(lignesSans, lignesAvec);
}

// Period bounds, the site filter, the user's account under FLG_LIMITA.
TEST_F(RecapComptableRepasDb, PeriodSiteAndAccount)
{
    const QString siteA = a->GetEtude().CODE_IMPLANTATION, siteB = b->GetEtude().CODE_IMPLANTATION;
    // With a shared site both filter cases would select the same pupils and prove nothing, so the
    // test stops here.
    ASSERT_NE(siteA, siteB) << "the fixture's primary and secondary pupils share a site";
    struct Cas
    {
        const char *nom;
        TDateTime debut, fin;
        QString site;
        bool limita;
        std::vector<std::string> sections; // "label total"
    };
    // Sections with nothing to list are absent, which leaves only "Total" for the empty periods.
    // The site filter acts on pupils alone: for b's site 148.5 - 42 = 106.5, with the pupils'
    // section kept because b is listed at zero. The account limit removes the 2.50 line on BE99:
    // 148.5 - 2.5 = 146.
    const std::vector<Cas> cas{
        {"one day, its evening whole", Jan(9), Jan(9), QString(), false,
         {"Élèves 5.0000", "Paiements attribués a une autre année scolaire 2.5000", "Total 7.5000"}},
        {"inverted", Jan(9), Jan(6), QString(), false, {"Total 0.0000"}},
        {"a day without payment", Jan(11), Jan(11), QString(), false, {"Total 0.0000"}},
        {"site of pupil a", Jan(6), Jan(9), siteA, false,
         {"Élèves 42.0000", "Personnels 29.0000", "Mouvements non attribués 42.0000",
          "Paiements attribués a une autre année scolaire 35.5000", "Total 148.5000"}},
        {"site of pupil b", Jan(6), Jan(9), siteB, false,
         {"Élèves 0.0000", "Personnels 29.0000", "Mouvements non attribués 42.0000",
          "Paiements attribués a une autre année scolaire 35.5000", "Total 106.5000"}},
        {"the user's account only", Jan(6), Jan(9), QString(), true,
         {"Élèves 42.0000", "Personnels 29.0000", "Mouvements non attribués 42.0000",
          "Paiements attribués a une autre année scolaire 33.0000", "Total 146.0000"}},
    };
    // The base fixture restores GlobalParams but not CurrentUser, so this test resets it itself at
    // the end.
    CurrentUser.NumCompte = QStringLiteral("BE01");
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.FLG_LIMITA = c.limita;
        // As the window takes them: the user's account's lines only under FLG_LIMITA.
        if (c.limita)
            lignes = std::make_unique<TExtraitsByNumCompte>(kYear, CurrentUser.NumCompte);
        else
            lignes = std::make_unique<TExtraits>(kYear);
        const TRecapComptableRepas r = Recap(c.debut, c.fin, c.site);
        std::vector<std::string> sections;
        for (const TSectionRecapComptableRepas &s : r.Sections)
            sections.push_back(s.Libelle.toStdString() + " " + RecapsRepasTexte(s.Totaux.Total));
        sections.push_back("Total " + RecapsRepasTexte(r.Totaux.Total));
        // Must stay an EXPECT: a fatal assertion would leave the function before CurrentUser is
        // reset and pass the account on to later tests.
        EXPECT_EQ(sections, c.sections);
    }
    CurrentUser = TUser();
}

// The summary's and the detailed recap's trees and variables.
TEST_F(RecapComptableRepasDb, BothPrintsTrees)
{
    const TRecapComptableRepas r = Recap(Jan(6), Jan(9));
    // The date of the document is passed in, and comes out as "15 janvier 2025" in the
    // DateDocument value below.
    const TDateTime jour = Day(2025, 1, 15);
    const TDocumentCompte resume =
        DocumentRecapComptableRepas(r, QStringLiteral("2024-2025"), QStringLiteral("Toutes les implantations"), jour);
    EXPECT_EQ(resume.Modele, QStringLiteral("DocEcran"));
    EXPECT_EQ(resume.NomRapport, QStringLiteral("Récapitulatif des paiements du 06/01/2025 au 09/01/2025"));
    EXPECT_EQ(resume.Variable(QStringLiteral("Implantation")), QStringLiteral("Toutes les implantations"));
    EXPECT_EQ(resume.Variable(QStringLiteral("P1")), QStringLiteral("6 janvier 2025"));
    // Fatal, because the first node is read just after.
    ASSERT_EQ(resume.Eleves.size(), 1u);
    const TNoeudDocumentCompte &racine = resume.Eleves[0];
    EXPECT_EQ(racine.Texte, QStringLiteral("hey"));
    // "Name=text" entries compared in order. Amounts are printed with a decimal comma and no
    // trailing zeros, so 148.5000 becomes "148,5 €". The three columns give 25 + 97.5 + 7 = 129.5;
    // the 19 missing from the total is the kiosk, which has no entry of its own.
    const QStringList attenduRacine{
        QStringLiteral("Repas=Récapitulatif du 06/01/2025 au 09/01/2025"),
        QStringLiteral("RepasTotPaye=148,5 €"),
        QStringLiteral("RepasTotLiquide=25 €"),
        QStringLiteral("RepasTotVirement=97,5 €"),
        QStringLiteral("RepasTotTransfert=7 €"),
        QStringLiteral("NomEcole=École du Centre"),
        QStringLiteral("DateDocument=15 janvier 2025"),
        QStringLiteral("P1=6 janvier 2025"),
        QStringLiteral("P2=9 janvier 2025"),
        QStringLiteral("AnneeScolaire=2024-2025"),
    };
    EXPECT_EQ(racine.Valeurs, attenduRacine);
    ASSERT_EQ(racine.Enfants.size(), 4u);
    // The children follow the order of the recap's sections, so index 1 is the staff. Here too 29
    // exceeds the 15 in cash by the kiosk's 14.
    EXPECT_EQ(racine.Enfants[1].Valeurs,
              (QStringList{QStringLiteral("Libelle=Personnels"), QStringLiteral("TotPayer=29 €"),
                           QStringLiteral("TotLiquide=15 €"), QStringLiteral("TotVirement=0 €"),
                           QStringLiteral("TotTransfert=0 €")}));

    const TDocumentCompte detail = DocumentRecapComptableRepasDetaille(
        *ecole, r, QStringLiteral("2024-2025"), QStringLiteral("Toutes les implantations"), jour);
    EXPECT_EQ(detail.Modele, QStringLiteral("DocRecap2"));
    // Unlike the summary, which has one root with the sections below it, the detailed print has
    // one top node per section.
    ASSERT_EQ(detail.Eleves.size(), 4u);
    std::vector<std::string> titres;
    // Flattens each top node to "text|REPAS|T1|T2|number of children", so one comparison covers
    // titles, column headings and row counts. A heading that is not filled leaves nothing between
    // its bars.
    for (const TNoeudDocumentCompte &n : detail.Eleves)
        titres.push_back(n.Texte.toStdString() + "|" + ResoutValeurDocument(detail, {&n}, QStringLiteral("REPAS")).toStdString() +
                         "|" + ResoutValeurDocument(detail, {&n}, QStringLiteral("T1")).toStdString() + "|" +
                         ResoutValeurDocument(detail, {&n}, QStringLiteral("T2")).toStdString() + "|" +
                         std::to_string(n.Enfants.size()));
    // The other-year section has no rows in the recap, yet gets one child here to carry its sum.
    // Headings are matched exactly as spelled.
    EXPECT_EQ(titres, (std::vector<std::string>{
                          "Test|Paiements des élèves (Repas)|Nom de l'élève|Classe|2",
                          "Test|Paiements du personnel (Repas)|Nom de la personne|Fontion|2",
                          "Mouvements non attribués|Mouvements non attribués|Donneur d'ordre||1",
                          "Test|Paiements des années antérieure (Repas)|Paiements des années antérieure||1",
                      }));
    const TNoeudDocumentCompte &eleves = detail.Eleves[0];
    const TNoeudDocumentCompte &premier = eleves.Enfants[0];
    // Resolves a name along the path from section to row, the parent being given first. For a
    // section's own value the same node is passed twice, as for RepasTotLiquide.
    auto valeur = [&](const TNoeudDocumentCompte &parent, const TNoeudDocumentCompte &n, const char *nom) {
        return ResoutValeurDocument(detail, {&parent, &n}, QString::fromLatin1(nom));
    };
    EXPECT_EQ(valeur(eleves, premier, "Eleve"), a->GetNomPrenom());
    EXPECT_EQ(valeur(eleves, premier, "EleveClasse"), a->Classe->GetLibelle());
    EXPECT_EQ(valeur(eleves, premier, "EleveTotPaye"), QStringLiteral("42 €"));
    EXPECT_EQ(valeur(eleves, premier, "EleveTotTransfert"), QStringLiteral("7 €"));
    EXPECT_EQ(valeur(eleves, eleves, "RepasTotLiquide"), QStringLiteral("10 €"));
    const TNoeudDocumentCompte &personnels = detail.Eleves[1];
    TPersonnel *p1 = ecole->GetPersonnels()->GetById(s1);
    // The node's text is the last name alone, while its "Eleve" value holds the full name.
    EXPECT_EQ(personnels.Enfants[0].Texte, p1->Nom);
    EXPECT_EQ(valeur(personnels, personnels.Enfants[0], "Eleve").toStdString(), Nom(s1));
    EXPECT_EQ(valeur(personnels, personnels.Enfants[0], "EleveTotPaye"), QStringLiteral("21 €"));
    const TNoeudDocumentCompte &autre = detail.Eleves[3];
    EXPECT_EQ(valeur(autre, autre.Enfants[0], "EleveTotVirement"), QStringLiteral("35,5 €"));
    EXPECT_EQ(detail.Variable(QStringLiteral("Implantation")), QStringLiteral("Toutes les implantations"));

    // Both layouts are templates the report engine reads.
    for (const char *nom : {"DocEcran", "DocRecap2"}) {
        // If the template were not valid JSON, fromJson would return a null document, whose name
        // reads as empty, and the comparison would fail.
        const QJsonDocument d = QJsonDocument::fromJson(ModeleRecapComptableRepas(QString::fromLatin1(nom)));
        EXPECT_EQ(d.object().value(QStringLiteral("name")).toString(), QString::fromLatin1(nom));
    }
    // The global recap's layout name starts with a small letter, unlike the two above, and the
    // comparison is case sensitive.
    EXPECT_EQ(QJsonDocument::fromJson(ModeleRecapGlobalRepas()).object().value(QStringLiteral("name")).toString(),
              QStringLiteral("docRecap"));
}
