/*
 * Builds the discipline part of the head's summary for one pupil, from the pupil's register and
 * one database query. InstallSyntheseDiscipline puts the function in the summary's hook, so the
 * summary can call it without depending on the discipline code.
 */
#include "discipline/ui/SyntheseDiscipline.h"

#include "core/TBaseClasse.h"
#include "discipline/Class_Discipline.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

namespace {

// The day the sanction is to be carried out; 0 when none is set.
TDateTime SyntheseDateSanction(int sanctionId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT DATESANCTION FROM SANCTION_DISCIPLINE WHERE SANCTION_ID = :iSanction"));
    q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanctionId);
    q.Open();
    // Eof is tested first so that no field is read from an empty result. An unknown sanction and a
    // null date both give 0.
    return q.Eof() || q.Fields(0).IsNull() ? TDateTime() : q.Fields(0).AsDateTime();
}

} // namespace

TSyntheseDiscipline SyntheseDisciplineEleve(TEleve &eleve)
{
    TSyntheseDiscipline s;
    TRegistreDiscipline *registre = eleve.GetRegistreDiscipline();
    s.NbFaits = registre ? registre->Count() : 0;
    // Covers a missing register as well, since the count is then 0. Past this point the register
    // exists and item 0 is valid.
    if (s.NbFaits == 0)
        return s;
    TFaitDiscipline *fait = registre->GetItem(0); // newest first
    s.DernierFait = fait->GetResume();
    if (const TSanction *sanction = fait->GetSanction())
        s.Sanction = TSyntheseSanction{sanction->Libelle, sanction->Lieu, SyntheseDateSanction(sanction->Id)};
    return s;
}

void InstallSyntheseDiscipline()
{
    SyntheseDirectionHooks().Discipline = &SyntheseDisciplineEleve;
}
