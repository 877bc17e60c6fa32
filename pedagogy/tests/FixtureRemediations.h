#pragma once

// A small school with remediation types, councils and their remediations,
// shared by the tests and the benchmark of the council printouts and the
// remediation summary.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QString>

#include <memory>
#include <optional>

namespace FixtureRemediations {

// Ids far above the counters, so that a type the program creates never
// meets them.
constexpr int kEtude = 9101;      // TYPE_CHAMPS 0
constexpr int kContrat = 9102;    // 1: a text
constexpr int kRattrapage = 9103; // 2: subjects
constexpr int kTutorat = 9104;    // 3: teachers
constexpr int kInutilise = 9105;  // 0, never used

inline void ExecRemed(const QString &sql)
{
    DataModule1->DBItm->Execute(sql);
}

inline void InsereTypesRemediation()
{
    ExecRemed(QStringLiteral(
        "INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, OBSOLETE) VALUES "
        "(9101, 'Etude dirigée', 0, 0, NULL), (9102, 'Contrat', 1, 0, NULL), "
        "(9103, 'Cours de rattrapage', 2, 0, NULL), (9104, 'Tutorat', 3, 1, NULL), "
        "(9105, 'Atelier inutilisé', 0, 6, NULL)"));
}

inline std::unique_ptr<TEcole> OuvreEcole(int annee)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                    false);
}

// A council of the pupil at that moment, saved; its identifier.
inline int SauveConseil(int eleveId, int annee, TDateTime date, const QString &synthese = {},
                        const QString &parents = {})
{
    TConseilsClasse conseils(eleveId, annee, nullptr);
    auto *c = new TConseilClasse(&conseils);
    c->DATE_CONSEIL = date;
    c->SYNTHESE = synthese;
    c->COMMUNICATION_PARENT = parents;
    TConseilClasse *garde = conseils.Add(c);
    if (garde != c)
        delete c;
    conseils.Save();
    return garde->Id;
}

inline void AjouteRemediation(int conseilId, int eleveId, int typeId, int professeurId = 0, int matiereId = 0,
                              const QString &texte = {})
{
    TRemediationsTypes types;
    TRemediations remediations(conseilId, eleveId, &types);
    auto *r = new TRemediation;
    r->Type = types.FindByIdAvecRetires(typeId);
    r->TYPE_REMEDIATION_ID = typeId;
    r->PROFESSEUR_ID = professeurId;
    r->MATIERE_ID = matiereId;
    r->TEXTE = texte;
    remediations.Add(r);
    remediations.Save();
}

} // namespace FixtureRemediations
