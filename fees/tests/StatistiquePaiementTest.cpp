// The payment statistics: the five views on one year, the eleven totals,
// the tick rules, the sorting and the removal of the latest reminder.

#include "fees/StatistiquePaiement.h"
#include "core/Database.h"
#include "fees/Class_FraisRappel.h"
#include "fees/FeesSchema.h"
#include "fees/tests/StatistiqueFixture.h"
#include "model/school/tests/year/YearFixture.h"

#include <QMap>

namespace {

void SchemaStatistique()
{
    RegisterFeesSchema();
}

class StatistiquePaiement : public YearDb
{
protected:
    // The school is loaded twice: once to find the last pupil of the last class, before any fee
    // exists, and again after Ecrit, so that ecole sees the fees and payments just written.
    StatistiquePaiement() : YearDb({60, 0, kYear}, &SchemaStatistique)
    {
        QList<int> ids;
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && ids.size() < 4)
                ids << id;
        {
            const auto e = Load();
            TClasse *derniere = e->GetClasse(e->NbClasses() - 1);
            z = derniere->GetEleve(derniere->NbEleves() - 1)->ELEVE_ID;
        }
        fx.Ecrit(kYear, ids[0], ids[1], ids[2], ids[3], z);
        ecole = Load();
        // Maps each pupil's displayed name to his letter, which lets the expected tables do
        // without the generated names.
        for (const auto &[lettre, id] :
             {std::pair{"A", fx.A}, {"B", fx.B}, {"C", fx.C}, {"D", fx.D}, {"Z", z}})
            noms.insert(ecole->GetEleveById(id)->GetNomPrenom(), QString::fromLatin1(lettre));
    }

    // Each node as "text amount", a pupil by his letter; children sorted so
    // that the tables do not depend on the fixture's class labels.
    QStringList Table(const TStatistiquePaiement &s) const
    {
        // Three levels at most: root, its children after a colon, and their own rows in braces.
        // The roots keep the view's order, so that order is tested; the levels below are sorted.
        QStringList t;
        for (const auto &r : s.Racines) {
            QStringList enfants;
            for (const auto &e : r->Enfants) {
                QStringList petits;
                for (const auto &p : e->Enfants)
                    petits << Ligne(*p);
                petits.sort();
                enfants << Ligne(*e) + (petits.isEmpty()
                                            ? QString()
                                            : QStringLiteral(" {") + petits.join(QStringLiteral(", ")) +
                                                  QLatin1Char('}'));
            }
            enfants.sort();
            t << Ligne(*r) + (enfants.isEmpty() ? QString()
                                                : QStringLiteral(": ") + enfants.join(QStringLiteral("; ")));
        }
        return t;
    }
    QString Ligne(const TNoeudStatistique &n) const
    {
        // A text that is not a pupil's name, such as a fee or an instalment, is not in the map and
        // comes back as it is.
        const QString texte = noms.value(n.Textes[ColStatNom], n.Textes[ColStatNom]);
        return n.Textes[ColStatMontant].isEmpty() ? texte
                                                  : texte + QLatin1Char(' ') + n.Textes[ColStatMontant];
    }
    // Searches the children of the named root only, not the rows under an instalment, and gives
    // null when nothing matches.
    TNoeudStatistique *Trouve(const TStatistiquePaiement &s, const QString &racine,
                              const QString &lettre) const
    {
        for (const auto &r : s.Racines)
            if (r->Textes[ColStatNom] == racine)
                for (const auto &e : r->Enfants)
                    if (noms.value(e->Textes[ColStatNom]) == lettre)
                        return e.get();
        return nullptr;
    }

    StatistiqueFixture fx;
    int z = 0;
    std::unique_ptr<TEcole> ecole;
    QMap<QString, QString> noms;
};

} // namespace

TEST_F(StatistiquePaiement, TheViewsAsTables)
{
    // No reminder was written by the fixture, so every count in these views is zero.
    TRappelsAnnee rappels;
    // The amounts follow from the fixture: Voyage 100 - 30 = 70 for A, Photos 24 + 6 - 20 = 10,
    // Ordinateur 100 - 50 = 50. By instalment, A's 250 on Séjour covers two instalments and half
    // of the third, so 50 is left there and 100 on the fourth. C has 150 - 10 - 100 = 40 in
    // credit.
    const struct
    {
        TVueStatistique vue;
        QStringList table;
    } cas[] = {
        // B paid Voyage, C owes it but is in credit overall, D's rows are to
        // be refunded; the spread fee asks this year's part; the adaptive
        // fee reaches Z, the last pupil of the last class.
        {TVueStatistique::Frais,
         {QStringLiteral("Cotisation: B 123,45 €"), QStringLiteral("Ordinateur: A 50 €"),
          QStringLiteral("Photos: A 10 €; Z 12 €"), QStringLiteral("Séjour: A 150 €; B 400 €"),
          QStringLiteral("Voyage: A 70 €")}},
        // Instalment nodes under each fee with DATE_ETALER_1: a pupil from
        // the instalment his payments reached, a row to be refunded kept.
        {TVueStatistique::Etalement,
         {QStringLiteral("Ordinateur 300 €: 1er étalement 100 € {A 50 €}; 2e étalement 200 € {A 200 €}"),
          QStringLiteral(
              "Séjour 400 €: 1er étalement 100 € {B 100 €, D 100 €}; 2e étalement 100 € {B 100 €, D "
              "100 €}; 3e étalement 100 € {A 50 €, B 100 €, D 100 €}; 4e étalement 100 € {A 100 €, B "
              "100 €, D 100 €}")}},
        {TVueStatistique::Positif, {QStringLiteral("C 40 €")}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(static_cast<int>(c.vue));
        EXPECT_EQ(Table(ConstruitVueStatistique(*ecole, c.vue, rappels)), c.table);
    }
    // The pupil view in class order, whoever owes overall.
    QStringList eleves = Table(ConstruitVueStatistique(*ecole, TVueStatistique::Eleve, rappels));
    // A owes 70 + 10 + 150 + 50 = 280, less the 5 on no fee: 275. B owes 400 + 123,45. D appears
    // with 400 although the fee view leaves his rows out.
    eleves.sort();
    EXPECT_EQ(eleves, (QStringList{QStringLiteral("A 275 €"), QStringLiteral("B 523,45 €"),
                                   QStringLiteral("D 400 €"), QStringLiteral("Z 12 €")}));

    // What the nodes carry, as the letters read it.
    const TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Frais, rappels);
    const TNoeudStatistique *voyageA = Trouve(s, QStringLiteral("Voyage"), QStringLiteral("A"));
    const TNoeudStatistique *photosZ = Trouve(s, QStringLiteral("Photos"), QStringLiteral("Z"));
    ASSERT_TRUE(voyageA && photosZ);
    EXPECT_TRUE(voyageA->Attribution && voyageA->Attribution->FRAIS_ID == fx.voyage);
    // Compares pointers: the node refers to the pupil held by ecole, so the school must live as
    // long as the view is used.
    EXPECT_EQ(photosZ->Eleve, ecole->GetEleveById(z));
    // An adaptive fee's row has no attribution to tell its fee; it is reached through the parent
    // node.
    EXPECT_EQ(photosZ->Parent->Frais->Id, fx.photos);
    EXPECT_EQ(voyageA->Textes[ColStatNbRappels], QStringLiteral("0"));
}

// With the provision on, what counts is the provision less the money on no fee: 100 - 5 = 95 for
// A. C has 150 - 10 = 140 there, more than the 100 asked, and is not listed.
TEST_F(StatistiquePaiement, ProvisionViewsReadTheRemainderAndTheDates)
{
    GlobalParams.FLG_PROVIS = true;
    GlobalParams.PROV_FRAIS = 100;
    // Written straight to the table after ecole was loaded, and the view must still show the date.
    Exec(QStringLiteral("INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, DATE_RAPPEL1_PROVISION) "
                        "VALUES (%1, %2, '2024-11-04 00:00:00')")
             .arg(fx.A)
             .arg(kYear));
    TRappelsAnnee rappels;
    const TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Provision, rappels);
    int lignes = 0;
    const TNoeudStatistique *a = nullptr;
    for (const auto &r : s.Racines) {
        ASSERT_TRUE(r->Classe);
        EXPECT_FALSE(r->Enfants.empty());
        for (const auto &e : r->Enfants) {
            ++lignes;
            EXPECT_FALSE(e->Eleve->FlgSortie);
            EXPECT_NE(e->Eleve->ELEVE_ID, fx.C); // 150 paid on no fee
            if (e->Eleve->ELEVE_ID == fx.A)
                a = e.get();
        }
    }
    // Of the 60 pupils, those who left and C are missing; the 1 is C.
    EXPECT_EQ(lignes, 60 - school.leftIds.size() - 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Textes[ColStatMontant], QStringLiteral("95 €"));
    EXPECT_EQ(a->Textes[ColStatRappel1], QStringLiteral("04/11/2024"));
    EXPECT_TRUE(a->Textes[ColStatRappel2].isEmpty());
    // The pupil view lists the remainders; the positive view stays empty.
    EXPECT_EQ(ConstruitVueStatistique(*ecole, TVueStatistique::Eleve, rappels).Racines.size(),
              std::size_t(60 - 1));
    // C's 140 exceeds the provision by 40, yet no credit is listed while the provision is on.
    EXPECT_TRUE(ConstruitVueStatistique(*ecole, TVueStatistique::Positif, rappels).Racines.empty());
}

// The eleven expected values hang together, which helps when the fixture changes: a new fee or
// payment moves several of them at once.
TEST_F(StatistiquePaiement, TheElevenTotals)
{
    const TTotauxStatistique t = CalculeTotaux(*ecole);
    // 1973,45 is 300 + 50 + 1200 + 300 + 123,45: the spread fee counts in full and the catalogue
    // fee is not in it. It is also 1923,45 + 50. The payments give 655 = 450 + 50 + 155; less the
    // 10 refunded they make 645, and 1973,45 - 655 = 1318,45.
    const double attendu[] = {1973.45, 1923.45, 50, 655, 450, 50, 155, 645, 1318.45, 50, 10};
    for (std::size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(LibellesTotauxStatistique()[int(i)].toStdString());
        EXPECT_EQ(t.Valeurs[i], StatistiqueFixture::Eur(attendu[i]));
    }
    // Thousands are separated by a no-break space, and two ordinary blanks stand before the euro
    // sign.
    EXPECT_EQ(TexteTotalStatistique(t.Valeurs[0]), QStringLiteral("1\u00A0973,45  €"));
    EXPECT_EQ(CouleurTotalStatistique(9), QColor(255, 128, 0));
}

// Rows that refer to a fee are deleted before the fees themselves, and the school is loaded again
// so that nothing read earlier survives.
TEST_F(StatistiquePaiement, AYearWithoutFeesIsEmpty)
{
    Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT"));
    Exec(QStringLiteral("DELETE FROM FRAIS_ELEVE"));
    Exec(QStringLiteral("DELETE FROM FRAIS_ITEM_ELEVE"));
    Exec(QStringLiteral("DELETE FROM FRAIS"));
    ecole = Load();
    TRappelsAnnee rappels;
    for (TVueStatistique v : {TVueStatistique::Frais, TVueStatistique::Eleve, TVueStatistique::Etalement,
                              TVueStatistique::Positif})
        EXPECT_TRUE(ConstruitVueStatistique(*ecole, v, rappels).Racines.empty());
    for (Currency c : CalculeTotaux(*ecole).Valeurs)
        EXPECT_EQ(c, Currency());
}

// Only one instalment may have ticks at a time. The test follows that rule through rows, whole
// instalments and the number CurrentInstalment gives.
TEST_F(StatistiquePaiement, TicksStayWithinOneInstalment)
{
    TRappelsAnnee rappels;
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Etalement, rappels);
    TNoeudStatistique *sejour = nullptr;
    for (const auto &r : s.Racines)
        if (r->Frais->Id == fx.sejour)
            sejour = r.get();
    ASSERT_TRUE(sejour);
    ASSERT_EQ(sejour->Enfants.size(), 4u);
    TNoeudStatistique &e2 = *sejour->Enfants[1];
    TNoeudStatistique &e3 = *sejour->Enfants[2];
    // Does what a click does: the state changes first, then AppliqueCoche spreads or undoes it.
    // The rule relies on that order, as it reads the node's new state.
    auto clique = [&s](TNoeudStatistique &n) {
        n.Coche = !n.Coche;
        AppliqueCoche(s, n);
    };
    // A row under the second, then one under the third: the latter is undone.
    clique(*e2.Enfants[0]);
    clique(*e3.Enfants[0]);
    // The tick already there wins over a single row ticked elsewhere. Ticking a whole instalment
    // goes the other way, as shown next.
    EXPECT_TRUE(e2.Enfants[0]->Coche);
    EXPECT_FALSE(e3.Enfants[0]->Coche);
    EXPECT_EQ(CurrentInstalment(s), 2);
    // Ticking the third instalment takes all its rows and leaves the second.
    clique(e3);
    for (const auto &r : e3.Enfants)
        EXPECT_TRUE(r->Coche);
    EXPECT_FALSE(e2.Enfants[0]->Coche);
    EXPECT_EQ(CurrentInstalment(s), 3);
    // Unticking the instalment clears its rows too, and with nothing ticked the current instalment
    // is 0.
    clique(e3);
    EXPECT_EQ(s.Coches().size(), 0);
    EXPECT_EQ(CurrentInstalment(s), 0);

    // "10e étalement" gives 10.
    TStatistiquePaiement dix;
    // Built by hand, since the fixture's fees stop at four instalments. The row "X" gives the tick
    // something to spread to; reading just the first digit would give 1.
    dix.Vue = TVueStatistique::Etalement;
    TNoeudStatistique &n10 = dix.AjouteRacine().Ajoute();
    n10.Etalement = 10;
    n10.Textes[ColStatNom] = QStringLiteral("10e étalement");
    n10.Ajoute().Textes[ColStatNom] = QStringLiteral("X");
    n10.Coche = true;
    AppliqueCoche(dix, n10);
    EXPECT_EQ(CurrentInstalment(dix), 10);

    // Per fee a fee node gives its state to its rows; per pupil nothing spreads.
    TStatistiquePaiement f = ConstruitVueStatistique(*ecole, TVueStatistique::Frais, rappels);
    f.Racines.front()->Coche = true;
    AppliqueCoche(f, *f.Racines.front());
    for (const auto &e : f.Racines.front()->Enfants)
        EXPECT_TRUE(e->Coche);
    // Clears the root and its rows in one go, whatever was ticked before.
    CocheTout(f, false);
    EXPECT_TRUE(f.Coches().isEmpty());
}

TEST_F(StatistiquePaiement, SortingComparesAmountsCountsAndDatesByValue)
{
    // A node with a single column filled: the comparison has nothing else to go by.
    auto noeud = [](int colonne, const char *texte) {
        TNoeudStatistique n;
        n.Textes[static_cast<std::size_t>(colonne)] = QString::fromUtf8(texte);
        return n;
    };
    // Most pairs would come out the other way as plain text: "10,5 €" before "9 €", "01/12/2024"
    // before "15/11/2024", "DURAND" before "dupont". An empty date sorts before any date, and a
    // time makes the same day later.
    const struct
    {
        TVueStatistique vue;
        int colonne;
        const char *petit, *grand;
    } cas[] = {
        {TVueStatistique::Frais, ColStatMontant, "9 €", "10,5 €"},
        {TVueStatistique::Frais, ColStatNbRappels, "2", "10"},
        {TVueStatistique::Frais, ColStatDernierRappel, "15/11/2024", "01/12/2024"},
        {TVueStatistique::Frais, ColStatDernierRappel, "01/12/2024", "01/12/2024 10:30:00"},
        {TVueStatistique::Frais, ColStatRappel1, "", "01/01/2020"},
        {TVueStatistique::Frais, ColStatNom, "dupont Ann", "DURAND Eva"},
        {TVueStatistique::Etalement, ColStatNom, "2e étalement", "10e étalement"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.petit);
        const TNoeudStatistique a = noeud(c.colonne, c.petit), b = noeud(c.colonne, c.grand);
        // The last argument is the direction: false must give the opposite sign for the same pair.
        EXPECT_LT(CompareNoeudsStatistique(c.vue, c.colonne, a, b, true), 0);
        EXPECT_GT(CompareNoeudsStatistique(c.vue, c.colonne, a, b, false), 0);
    }
    // A whole view by amount, then the other way.
    TRappelsAnnee rappels;
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Eleve, rappels);
    TrieStatistique(s, ColStatMontant, true);
    QStringList ordre;
    for (const auto &r : s.Racines)
        ordre << r->Textes[ColStatMontant];
    EXPECT_EQ(ordre, (QStringList{QStringLiteral("12 €"), QStringLiteral("275 €"), QStringLiteral("400 €"),
                                  QStringLiteral("523,45 €")}));
    TrieStatistique(s, ColStatMontant, false);
    EXPECT_EQ(s.Racines.front()->Textes[ColStatMontant], QStringLiteral("523,45 €"));
}

// Photos is ticked first and Voyage second, but the selection returns Voyage first: rows with an
// attribution come before those of adaptive fees.
TEST_F(StatistiquePaiement, SelectionTakesAttributionsThenPupilsOfAdaptiveFees)
{
    TRappelsAnnee rappels;
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Frais, rappels);
    Trouve(s, QStringLiteral("Photos"), QStringLiteral("Z"))->Coche = true;
    Trouve(s, QStringLiteral("Voyage"), QStringLiteral("A"))->Coche = true;
    // The state is set without AppliqueCoche, so it does not spread to the rows: two entries are
    // expected, not one per row.
    for (const auto &r : s.Racines)
        r->Coche = true; // fee nodes are not entries
    const QList<TEntreeStatistique> e = CollectSelection(*ecole, s);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].Eleve->ELEVE_ID, fx.A);
    EXPECT_EQ(e[0].Frais->Id, fx.voyage);
    EXPECT_TRUE(e[0].Attribution);
    EXPECT_EQ(e[1].Eleve->ELEVE_ID, z);
    EXPECT_EQ(e[1].Frais->Id, fx.photos);
    // An adaptive fee has no attribution row, so the entry carries the pupil and the fee alone.
    EXPECT_FALSE(e[1].Attribution);
}

TEST_F(StatistiquePaiement, DeleteLastReminderTakesTheLatestOfEachKind)
{
    // A's Voyage: letters of 1 October and 1 December, a row of 15 November;
    // Z's Photos: two rows.
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL1 = '2024-10-01 00:00:00', DATE_RAPPEL2 = "
                        "'2024-12-01 00:00:00' WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
             .arg(fx.A)
             .arg(fx.voyage));
    {
        // Reminders come from two places: the date columns of the attribution and the rows of
        // FRAIS_RAPPEL. A has both kinds, Z rows only.
        TAllFraisRappel r;
        for (const auto &[eleve, frais, date] : {std::tuple{fx.A, fx.voyage, Day(2024, 11, 15)},
                                                 {z, fx.photos, Day(2024, 10, 5)},
                                                 {z, fx.photos, Day(2024, 10, 20)}}) {
            auto *x = new TFraisRappel;
            x->ELEVE_ID = eleve;
            x->FRAIS_ID = frais;
            x->DATE_RAPPEL = date;
            r.Add(x);
        }
        ASSERT_TRUE(r.Save());
    }
    // The attribution dates were changed by SQL, so the school is read again before the view is
    // built.
    ecole = Load();
    TRappelsAnnee rappels;
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Frais, rappels);
    TNoeudStatistique *a = Trouve(s, QStringLiteral("Voyage"), QStringLiteral("A"));
    TNoeudStatistique *zn = Trouve(s, QStringLiteral("Photos"), QStringLiteral("Z"));
    ASSERT_TRUE(a && zn);
    // Two letters and one row make 3. The columns follow the merged dates, 1 October, 15 November,
    // 1 December, so the second reminder shown is the row and not DATE_RAPPEL2.
    EXPECT_EQ(a->Textes[ColStatNbRappels], QStringLiteral("3"));
    EXPECT_EQ(a->Textes[ColStatRappel2], QStringLiteral("15/11/2024"));
    EXPECT_EQ(a->Textes[ColStatDernierRappel], QStringLiteral("01/12/2024"));
    EXPECT_EQ(zn->Textes[ColStatNbRappels], QStringLiteral("2"));
    EXPECT_EQ(zn->Textes[ColStatDernierRappel], QStringLiteral("20/10/2024"));

    // Nothing ticked: refused, nothing written.
    EXPECT_FALSE(DeleteLastReminder(*ecole, s, rappels));

    a->Coche = true;
    zn->Coche = true;
    // Withdrawn rows stay in the table with FLG_OBSOLETE at 1, so they are left out of the count;
    // COALESCE keeps the rows where the flag is null.
    auto compte = [](const QString &where) {
        return Scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE COALESCE(FLG_OBSOLETE, 0) <> 1 AND ") +
                      where)
            .toInt();
    };
    const QString rangA = QStringLiteral("ELEVE_ID = %1 AND FRAIS_ID = %2").arg(fx.A).arg(fx.voyage);
    const QString rangZ = QStringLiteral("ELEVE_ID = %1 AND FRAIS_ID = %2").arg(z).arg(fx.photos);
    // Gives 3 with both letters, 1 with the first alone and 0 with none.
    const QString lettres = QStringLiteral("SELECT (CASE WHEN DATE_RAPPEL1 IS NULL THEN 0 ELSE 1 END) + "
                                           "(CASE WHEN DATE_RAPPEL2 IS NULL THEN 0 ELSE 2 "
                                           "END) FROM FRAIS_ELEVE WHERE ") +
                            rangA;
    // Each removal: the letters left (1 first, 2 second), A's rows, Z's
    // rows and A's count shown.
    const struct
    {
        int lettres, lignesA, lignesZ;
        const char *nombre;
    } etapes[] = {{1, 1, 1, "2"}, {1, 0, 0, "1"}, {0, 0, 0, "0"}};
    for (const auto &e : etapes) {
        SCOPED_TRACE(e.nombre);
        ASSERT_TRUE(DeleteLastReminder(*ecole, s, rappels));
        EXPECT_EQ(Scalar(lettres).toInt(), e.lettres);
        EXPECT_EQ(compte(rangA), e.lignesA);
        EXPECT_EQ(compte(rangZ), e.lignesZ);
        // Read from the same node as before: the removal refreshes the view in place, ticks
        // included, which is why the loop can call it again.
        EXPECT_EQ(a->Textes[ColStatNbRappels], QString::fromLatin1(e.nombre));
    }
    // A withdrawn row keeps who and when.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE FLG_OBSOLETE = 1 AND "
                                    "DATE_SUPPRESSION IS NOT NULL"))
                  .toInt(),
              3);
}

// The removal touches two tables. When the second save is refused, the first must be undone in the
// database, in the collections and on the screen.
TEST_F(StatistiquePaiement, AFailedRemovalWithdrawsNothing)
{
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL1 = '2024-10-01 00:00:00' WHERE ELEVE_ID = %1 AND "
                        "FRAIS_ID = %2")
             .arg(fx.A)
             .arg(fx.voyage));
    {
        TAllFraisRappel r;
        auto *x = new TFraisRappel;
        x->ELEVE_ID = z;
        x->FRAIS_ID = fx.photos;
        x->DATE_RAPPEL = Day(2024, 10, 5);
        r.Add(x);
        ASSERT_TRUE(r.Save());
    }
    // Loaded before the other workstation's change, so A's attribution in memory is out of date
    // when it is saved.
    ecole = Load();
    TRappelsAnnee rappels;
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Frais, rappels);
    TNoeudStatistique *a = Trouve(s, QStringLiteral("Voyage"), QStringLiteral("A"));
    TNoeudStatistique *zn = Trouve(s, QStringLiteral("Photos"), QStringLiteral("Z"));
    ASSERT_TRUE(a && zn);
    a->Coche = zn->Coche = true;
    // Another workstation changes A's row: the attributions' save is refused
    // after Z's row was withdrawn.
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL3 = '2024-12-24 00:00:00' WHERE ELEVE_ID = %1 AND "
                        "FRAIS_ID = %2")
             .arg(fx.A)
             .arg(fx.voyage));
    EXPECT_ANY_THROW(DeleteLastReminder(*ecole, s, rappels));
    // Z's row is back in force: its withdrawal was undone with the rest.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE COALESCE(FLG_OBSOLETE, 0) <> 1"))
                  .toInt(),
              1);
    // The date in memory is kept as well, so the view does not show a removal that never reached
    // the table.
    EXPECT_EQ(a->Attribution->DATE_RAPPEL1, Day(2024, 10, 1));
    EXPECT_EQ(rappels.De(fx.photos, z).size(), 1);
    EXPECT_EQ(zn->Textes[ColStatNbRappels], QStringLiteral("1"));
}
