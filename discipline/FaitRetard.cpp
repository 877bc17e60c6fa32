/*
 * Words, fills and saves the discipline fact raised for a pupil's late arrivals. The caller
 * supplies the fact's details; saving adds the author's name from the user table, hands the new
 * fact to the pupil's register and writes that register in a transaction. Ownership passes from
 * the function to the register on the way, and comes back for deletion if the save fails while the
 * register still holds the fact.
 */
#include "discipline/FaitRetard.h"

#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "discipline/Class_Discipline.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

// A zero `premier` selects the single-date wording, where only `dernier` is shown.
QString TexteFaitRetard(const QString &prenom, int nombre, TDateTime premier, TDateTime dernier)
{
    const QString debut = prenom + QStringLiteral(" a comptabilisé ") + QString::number(nombre);
    if (premier.IsZero())
        return debut + QStringLiteral(" retards injustifiés en date du ") + FormatDateFull(dernier) +
               QLatin1Char('.');
    return debut + QStringLiteral(" retards injustifiés pour la période du ") + FormatDateLong2(premier) +
           QStringLiteral(" au ") + FormatDateLong2(dernier) + QLatin1Char('.');
}

QString NomUtilisateurFait(const QString &codeUser)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM FROM UTILISATEUR WHERE USER_CODE = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(codeUser);
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString nom = q.FieldByName(QStringLiteral("NOM")).AsString() + QLatin1Char(' ') +
                        q.FieldByName(QStringLiteral("PRENOM")).AsString();
    // Trimming removes the joining space when one of the two names is empty.
    return nom.trimmed();
}

TFaitDiscipline *EnregistreFaitRetard(TEleve &eleve, const TFaitRetard &donnees)
{
    TRegistreDiscipline *registre = eleve.GetRegistreDiscipline();
    auto nouveau = std::make_unique<TFaitDiscipline>();
    nouveau->EleveID = eleve.ELEVE_ID;
    nouveau->CodeUser = donnees.CodeUser;
    nouveau->NomProfesseur = NomUtilisateurFait(donnees.CodeUser);
    nouveau->DateFait = DateOnly(donnees.DateFait);
    nouveau->DateEnvoi = Clock::Now();
    nouveau->SetDetail(donnees.Detail);
    nouveau->SanctionProposee = donnees.SanctionProposee;
    nouveau->NiveauRetard = donnees.NiveauRetard;
    // Add refuses a day outside the year before anything is held.
    TFaitDiscipline *cree = registre->Add(nouveau.get());
    // Released only once Add has returned: if Add throws, the unique_ptr still frees the fact;
    // afterwards the register holds it and a second owner would delete it twice.
    nouveau.release();
    try {
        TSaveTransaction tx;
        registre->Save();
        tx.Commit();
    } catch (...) {
        // A failed save may have read the register again without the fact.
        if (registre->Items.contains(cree)) {
            // Remove only detaches the fact, so it has to be deleted here. The pointer is looked
            // up in Items first because a register that was read again may already have dropped
            // it.
            registre->Remove(cree);
            delete cree;
        }
        throw;
    }
    // The returned fact stays in the register, so the caller must not delete it.
    return cree;
}
