/*
 * Builds a past year with known fee balances and the year after it, for tests that list and carry
 * those balances. The constructor picks pupils, names them, saves fees, fee rows and payments in
 * turn, enrols some in the next year and loads both years last, into ecole and courante. Tests
 * then compare what is shown for a pupil id, through Ligne or Affiche, with the amounts set here.
 */
#pragma once

// A past year whose fee balances are carried into the current one: P owes
// 40 (and a computer spread into the current year), M has 30 too much, D is
// settled, L (a semicolon in the name) owes and is not enrolled next year,
// and a pupil who left owes 20.

#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/SoldesGlobaux.h"
#include "fees/tests/ComptesFraisFixture.h"
#include "model/school/tests/year/YearFixture.h"

#include <QMap>

class SoldesGlobaux : public YearDb
{
protected:
    static constexpr int kCourante = kYear + 1;

    SoldesGlobaux() : YearDb({60, 0, kYear}, &RegisterFeesSchema)
    {
        GlobalParams.ANNEE = kCourante;
        const auto avant = Load(kYear, true);
        // A pupil of a nursery or primary class, three of one secondary class.
        for (int c = 0; c < avant->NbClasses(); ++c) {
            const TClasse *classe = avant->GetClasse(c);
            QList<int> ids;
            for (int i = 0; i < classe->NbEleves(); ++i)
                if (!school.leftIds.contains(classe->GetEleve(i)->ELEVE_ID))
                    ids << classe->GetEleve(i)->ELEVE_ID;
            if (EnseignementFondamental(classe->TypeEnseignement) && !p && !ids.isEmpty()) {
                p = ids[0];
            } else if (!EnseignementFondamental(classe->TypeEnseignement) && !l && ids.size() >= 3) {
                // m, d and l are set together, so !l alone tells that no class was taken yet. A
                // secondary class with fewer than three pupils still present is passed over.
                m = ids[0];
                d = ids[1];
                l = ids[2];
            }
        }
        parti = school.leftIds.value(0);
        // value(0) gives 0 when nobody left, and an id still 0 fails here. ASSERT_TRUE cannot be
        // used in a constructor.
        EXPECT_TRUE(p && m && d && l && parti);
        Renomme(p, "Dupont", "Guillaume", "0470111111", "0470222222");
        Renomme(m, "Martin", "Léa", "0470333333", "");
        Renomme(d, "Durand", "Zoé", "0470444444", "");
        Renomme(l, "Lefèvre; Dubois", "Inès", "0470555555", "");

        // Voyage 100; Stage 50,5; a computer of 300 spread over two years,
        // 100 this year.
        TAllFrais frais(kYear);
        TFrais *voyage = ComptesFraisFixture::NouveauFrais(frais, "Voyage", kFraisSimple, 100, kYear);
        TFrais *stage = ComptesFraisFixture::NouveauFrais(frais, "Stage", kFraisSimple, 50.5, kYear);
        TFrais *ordi = ComptesFraisFixture::NouveauFrais(frais, "Ordinateur", kFraisSimple, 300, kYear);
        // The instalments add up to the 300: 100 in kYear, 200 in kCourante. As the fee runs on
        // into the next year, P's unpaid 100 is not in the balance to carry, which stays -40.
        ordi->ANNEE_SCOLAIRE2 = kCourante;
        ordi->DATE_ETALER[0] = Day(kYear, 10, 1);
        ordi->MONTANT_ETALER[0] = ComptesFraisFixture::Eur(100);
        ordi->DATE_ETALER[1] = Day(kCourante, 10, 1);
        ordi->MONTANT_ETALER[1] = ComptesFraisFixture::Eur(200);
        EXPECT_TRUE(frais.Save());
        TFraisEleves2 lignes(kYear);
        for (const auto &[eleve, f] : {std::pair{p, voyage},
                                       {p, ordi},
                                       {m, voyage},
                                       {d, voyage},
                                       {l, voyage},
                                       {l, stage},
                                       {parti, voyage}}) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleve;
            r->FRAIS_ID = f->Id;
            lignes.Add(r);
        }
        EXPECT_TRUE(lignes.Save());
        TPaiementsEleves paiements(kYear);
        // Paid less due: P 60 - 100 = -40, M 130 - 100 = 30, D 100 - 100 = 0, the pupil who left
        // 80 - 100 = -20. L pays nothing and owes 100 + 50.5 = 150.5.
        ComptesFraisFixture::Paie(paiements, p, voyage->Id, 60);
        ComptesFraisFixture::Paie(paiements, m, voyage->Id, 130);
        ComptesFraisFixture::Paie(paiements, d, voyage->Id, 100);
        ComptesFraisFixture::Paie(paiements, parti, voyage->Id, 80);
        EXPECT_TRUE(paiements.Save());

        // Enrolled in the current year: all but L and the pupil who left.
        for (int id : {p, m, d})
            AddStudySameClass(*avant, id, kCourante);
        // Loaded after the last write: avant was read before the new names, fees and enrolments,
        // so it cannot serve the tests.
        ecole = Load(kYear, true);
        courante = Load(kCourante);
    }

    static void Renomme(int id, const char *nom, const char *prenom, const char *gsm, const char *gsm2)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NOM = :sNom, PRENOM = :sPrenom WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sNom")).SetAsString(QString::fromUtf8(nom));
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(QString::fromUtf8(prenom));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
        TQuery a(DataModule1->DBItm);
        a.SQL().Add(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = :sSms, RESPONSABLE2_TELEPHONE1 = :sResp2, "
                                   "FLG_RESPONSABLE2_SMS_TEL1 = :iFlag, NOM_RESP = :sNomResp, "
                                   "PRENOM_RESP = :sPrenomResp WHERE ELEVE_ID = :iId"));
        a.ParamByName(QStringLiteral("sSms")).SetAsString(QString::fromUtf8(gsm));
        a.ParamByName(QStringLiteral("sResp2")).SetAsString(QString::fromUtf8(gsm2));
        // gsm2 is dereferenced, so it must not be null; an empty text gives flag 0.
        a.ParamByName(QStringLiteral("iFlag")).SetAsInteger(*gsm2 ? 1 : 0);
        a.ParamByName(QStringLiteral("sNomResp")).SetAsString(QStringLiteral("Parent"));
        a.ParamByName(QStringLiteral("sPrenomResp")).SetAsString(QString::fromUtf8(prenom));
        a.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        a.ExecSQL();
    }

    // id -> "group|amount"
    static QMap<int, QString> Affiche(const QList<TGroupeSoldes> &groupes)
    {
        // Keyed by pupil id, so the list's order is lost and a pupil listed twice would keep his
        // last line.
        QMap<int, QString> vus;
        for (const TGroupeSoldes &g : groupes)
            for (const TLigneSolde &l : g.Lignes)
                vus.insert(l.Eleve->ELEVE_ID, g.Libelle + QLatin1Char('|') + l.Montant);
        return vus;
    }

    // Rebuilds the list from ecole and courante at each call. An unlisted pupil marks the test
    // failed and gives a default line, so the test still runs on.
    TLigneSolde Ligne(int id)
    {
        for (const TGroupeSoldes &g : BuildBalanceList(*ecole, {}, courante.get()))
            for (const TLigneSolde &li : g.Lignes)
                if (li.Eleve->ELEVE_ID == id)
                    return li;
        ADD_FAILURE() << "pupil " << id << " not listed";
        return {};
    }

    // parti is taken without regard to his class, so his group has to be worked out; with no class
    // found, the secondary group is given.
    QString GroupeParti() const
    {
        const TClasse *c = ClassOf(*ecole, parti);
        return c && EnseignementFondamental(c->TypeEnseignement) ? kSoldesGroupeFondamental
                                                                 : kSoldesGroupeSecondaire;
    }

    // 0 means not found yet: the constructor's search relies on it to keep the first fitting pupil
    // or class and no later one.
    int p = 0, m = 0, d = 0, l = 0, parti = 0;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TEcole> courante;
};
