#pragma once

// The one rights check of the writes. The logic calls ExigeDroit before it
// changes anything; the windows ask PeutEcrire to hide or disable.
//
// Rights apply once a session is open (CurrentUser.SessionOuverte, set by the
// login of a user, a teacher or a family). A process that opened none (the
// demo school builder, the unattended server modes, the schema upgrade run
// before the login, the tests' setup) writes as the program itself.

#include "core/base/Exception.h"

#include <QString>

struct TUser;

// Bits of UTILISATEUR.AUTORISATION, in the order of ModulesDroits.
namespace ModuleDroit {
constexpr int Aucun = -1; // data of the pupil record, every user's tab
constexpr int Signaletique = 0;
constexpr int Absences = 1;
constexpr int Bulletins = 2;
constexpr int Certificats = 3;
constexpr int Discipline = 4;
constexpr int Etablissement = 5;
constexpr int PretLivre = 6;
constexpr int Stage = 7;
constexpr int Direction = 8;
constexpr int FraisScolaire = 9;
constexpr int Repas = 10;
constexpr int Lumeval = 11;
constexpr int Personnel = 12;
constexpr int Garderie = 13;
constexpr int Activite = 14;
} // namespace ModuleDroit

// Which of the school's accounts money is written on.
enum class TCompteDroit { Aucun, Frais, Repas, Garderie };

// What a write needs beyond the change right, which every write needs.
struct TDroitEcriture
{
    int Module = ModuleDroit::Aucun;
    // Money: the finance right and this account's role.
    TCompteDroit Compte = TCompteDroit::Aucun;
    // The data belongs to a year the program shows read-only.
    bool AnneePassee = false;
    // A teacher's own write (his presence marks): that teacher's session
    // needs neither the change right nor the module, which it never holds.
    int Professeur = 0;
    // What only the school's administrator does (the full schema upgrade):
    // every module right, 1 to 14, as the users window gives him.
    bool Administrateur = false;
};

// The school's settings (PARAM, the parameters window): the school's own
// data, as its sites and structure.
inline constexpr TDroitEcriture kDroitParametresEcole{.Module = ModuleDroit::Etablissement};
inline constexpr TDroitEcriture kDroitAdministrateur{.Administrateur = true};

extern const QString kRefusDroit;

class EDroitRefuse : public Exception
{
public:
    EDroitRefuse() : Exception(kRefusDroit) {}
};

bool PeutEcrire(const TUser &user, const TDroitEcriture &droit = {});
bool PeutEcrire(const TDroitEcriture &droit = {});
// Throws EDroitRefuse, before anything is written.
void ExigeDroit(const TDroitEcriture &droit = {});
