#pragma once

// A DASPA pupil on the report card of the PIA fixture (French, mathematics,
// sport): his DASPA card places DASPA periods 1 to 3 on the year's periods
// and period 4 on the next year; the teachers' competences of French and
// mathematics.

#include "absences/AbsencesSchema.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/tests/FixtureRapportsPIA.h"

#include <gtest/gtest.h>

namespace FixtureDaspa {

using namespace FixtureRapportsPIA;

inline constexpr int kProfDaspa = 77;

// A teacher's competence stored directly; its identifier.
inline int InsereCompetenceDaspa(int id, int matiere, const QString &libelle, int professeur = kProfDaspa)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, "
                               "PROFESSEUR_ID, LIBELLE) VALUES (:iId, :iMatiere, :iProf, :sLibelle)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("iProf")).SetAsInteger(professeur);
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(libelle);
    q.ExecSQL();
    return id;
}

inline void InsereResultatDaspa(int id, int eleve, int annee, int matiere, int competence, int periode,
                                const QString &resultat)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral(
        "INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, MATIERE_ID, "
        "COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (:iId, :iEleve, :iAnnee, :iMatiere, "
        ":iCompetence, :iPeriode, :sResultat)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("iCompetence")).SetAsInteger(competence);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("sResultat")).SetAsString(resultat);
    q.ExecSQL();
}

inline int CompteResultatsDaspa(int eleve)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_ELEVE WHERE ELEVE_ID = :iEleve"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.Open();
    return q.Fields(0).AsInteger();
}

// The pupil's card: start period 1, DASPA periods 1-3 on the year's periods
// 1-3, period 4 on the next year's first.
inline void SauveCarteDaspa(int eleveId, int annee)
{
    TBulletinDASPA liste(eleveId);
    TDetailDASPA *c = liste.GetDetail();
    c->NUM_PERIODE_DEPART = 1;
    c->P = {{{annee, 1}, {annee, 2}, {annee, 3}, {annee + 1, 1}}};
    c->NIVEAU_FRANCAIS_RECEPT_ORALE = 3;
    c->NIVEAU_ECRIT_SCRIPT = 2;
    c->FLG_SCOLARITE_ANTERIEURE = 1;
    c->DERNIERE_CLASSE_PAYS = QStringLiteral("CE2 Maroc");
    c->DECISION_SORTIE = 2;
    c->NIVEAU_ETUDE_ATTRIBUE = QStringLiteral("1re commune");
    liste.Add(c);
    ASSERT_TRUE(liste.Save());
}

// A pupil of another class than `classe`, or of the class other than `sauf`.
inline TEleve *AutreEleveDaspa(TEcole &ecole, int sauf, const TClasse *autreQue = nullptr)
{
    TClasseLines classes;
    ecole.GetClassesActives(classes);
    for (const auto &c : classes)
        if (c.second != autreQue)
            for (int i = 0; i < c.second->NbEleves(); ++i)
                if (TEleve *e = c.second->GetEleve(i); e && e->ELEVE_ID != sauf)
                    return e;
    return nullptr;
}

class DaspaFixture : public RapportsPIAFixture
{
public:
    // The complement sheet counts absences: their tables are made with the
    // school's.
    static void SetUpTestSuite() { RegisterAbsencesSchema(); }

protected:
    DaspaFixture()
    {
        SauveCarteDaspa(premier.eleveId, kAnneeRap);
        eleve->Cache.Release(TCacheEleve::BulletinDASPA);
    }

    // Sets the marks of the card's period (empty: no mark), saved.
    void NotesDaspa(int periode, const QStringList &cotes)
    {
        TBulletinElevePeriode *p = eleve->GetBulletin()->GetPeriodes()->GetByNum(periode);
        ASSERT_NE(p, nullptr);
        TBulletinEleveMatieres *lignes = p->GetMatieres();
        for (int i = 0; i < lignes->Count() && i < cotes.size(); ++i) {
            TBulletinEleveMatiere *l = lignes->GetItem(i);
            l->COTE = cotes[i];
            lignes->Add(l);
        }
        lignes->Save();
    }
};

} // namespace FixtureDaspa
