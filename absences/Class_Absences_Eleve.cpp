// The pupil's side of the absence registers: the three registers it keeps and
// its year counters.
#include "absences/Class_Absences.h"

#include "core/GlobalRecords.h"
#include "model/school/Class_Conge.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// Turns a pupil without a school year into an exception that carries the ELEVE_ID, so callers use
// the reference without testing it.
TEcole &EcoleDesAbsences(const TEleve &eleve)
{
    if (!eleve.Ecole)
        throw Exception(QStringLiteral("Le registre des absences de l'élève %1 demande son année scolaire.")
                            .arg(eleve.ELEVE_ID));
    return *eleve.Ecole;
}

// anneesAvant 0: the year's register (the archives for a closed year); 1 or
// 2: the archived register of that many years before.
std::unique_ptr<TAbsences> CreeRegistreEleve(const TEleve &eleve, int anneesAvant)
{
    // Kept as a pointer because the functions below copy it and ask the year again long after this
    // call: the year must outlive the register.
    TEcole *ecole = &EcoleDesAbsences(eleve);
    const TClasse *classe = eleve.Classe;
    // A pupil without class gets level 0, like one outside the fondamental classes. The level is
    // fixed here, so a later change of class does not reach a register already made.
    const int niveau = classe && classe->IsFondamental() ? 1 : 0;
    TReglesAbsences regles;
    regles.periodes = GlobalParams.TOTPERIODE;
    regles.finMatin = GlobalParams.ABS_AM_FIN;
    regles.debutApresMidi = GlobalParams.ABS_PM_DEB;
    regles.seuilMatin = ecole->GetMaxAbsMatin();
    regles.seuilApresMidi = ecole->GetMaxAbsMidi();
    regles.mercrediPM = GlobalParams.MERCRED_PM;
    // With AnneeScolaire 2024, anneesAvant 2 gives the archive of 2022, and 0 gives 2024 if that
    // year is closed. For the open year archive is false and anneeArchivee stays 0.
    regles.archive = anneesAvant > 0 || ecole->AnneePassee;
    regles.anneeArchivee = regles.archive ? ecole->AnneeScolaire - anneesAvant : 0;
    regles.codeUser = ecole->CodeUtilisateur;
    // Asked of the year at each test: the year may read its holidays again.
    regles.estConge = [ecole, niveau](TDateTime d) {
        return ecole->GetConges()->IsJourCongeNiveau(niveau, d);
    };
    if (classe) {
        // Copied as texts, so the function below does not hold on to the TClasse.
        const QString site = classe->CodeImplantation, code = classe->ClasseCode,
                      sousClasse = classe->SousClasse;
        regles.coursMercrediPM = [ecole, site, code, sousClasse] {
            return ecole->GetConges()->IsCoursMercrediPM(site, code, sousClasse);
        };
    }
    regles.estProf = [ecole](int profId) { return ecole->GetProfesseurs()->FindById(profId) != nullptr; };
    return std::make_unique<TAbsences>(eleve.ELEVE_ID, ecole->GetModeleJustificatifs(), std::move(regles));
}

// anneesAvant also picks the cache slot, which keeps the three registers apart. The slot owns the
// register; callers only borrow the pointer.
TAbsences *RegistreEleve(TEleve &eleve, int anneesAvant)
{
    return eleve.Cache.Slot(TCacheEleve::Absences, anneesAvant).GetOrCreate<TAbsences>([&eleve, anneesAvant] {
        return CreeRegistreEleve(eleve, anneesAvant);
    });
}

// The initial absences belong to the year being kept: a closed year's are
// the ones its closing filed, never today's ABSENCE_INIT.
int AbsencesInitiales(const TEcole &, const TAbsences &a)
{
    return a.GetAbsenceInit();
}

} // namespace

TAbsences *TEleve::GetAbsences()
{
    return RegistreEleve(*this, 0);
}

TAbsences *TEleve::GetAbsencesAnneeMoins1()
{
    return RegistreEleve(*this, 1);
}

TAbsences *TEleve::GetAbsencesAnneeMoins2()
{
    return RegistreEleve(*this, 2);
}

// The initial absences are added whole to the count between the year's first and last dates: 5
// counted and 3 initial give 8.
int TEleve::CountUnjustifiedHalfDays()
{
    const TEcole &ecole = EcoleDesAbsences(*this);
    TAbsences &a = *GetAbsences();
    return a.CountHalfDaysUnjustified(ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee()) +
           AbsencesInitiales(ecole, a);
}

int TEleve::CountAbsentHalfDays()
{
    const TEcole &ecole = EcoleDesAbsences(*this);
    TAbsences &a = *GetAbsences();
    return a.CountHalfDaysAbsent(ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee()) +
           AbsencesInitiales(ecole, a);
}

// Unlike the two totals above, this leaves out the initial absences: only half-days within the
// year's dates count.
int TEleve::CountHalfDaysJustifiedType1()
{
    const TEcole &ecole = EcoleDesAbsences(*this);
    return GetAbsences()->CountHalfDaysJustifiedType1(ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee());
}

int TEleve::CountLateArrivals()
{
    const TEcole &ecole = EcoleDesAbsences(*this);
    return GetAbsences()->CountLateArrivals(ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee());
}

int TEleve::CountUnjustifiedLateArrivals()
{
    const TEcole &ecole = EcoleDesAbsences(*this);
    return GetAbsences()->CountUnjustifiedLateArrivals(ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee());
}

// The comparison is strict: with a maximum of 20, a pupil at 19 is below it and one at 20 is not.
// Only the type 1 justified half-days weigh here.
bool TEleve::IsBelowMaxDemiJours()
{
    return CountHalfDaysJustifiedType1() < TAbsences::GetMaxDemiJours();
}
