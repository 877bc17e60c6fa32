/*
 * Lists, creates and deletes class councils for a pupil, a class, a level or the whole school, and
 * keeps the observation and remediation rules of a single council. ElevesPortee turns a scope into
 * pupils, and CreeConseils and SupprimeConseils then change each pupil's council list inside one
 * transaction. Those lists are cached on the pupils, so they are released after a failure and
 * after group changes, except for the pupil whose list is to be kept. SelectionConseil shares the
 * remembered date with its caller, reading it and sometimes setting it.
 */
#include "pedagogy/ConseilsClasse.h"

#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

QList<TLigneConseil> LignesPremierePeriode(TEleve &eleve)
{
    QList<TLigneConseil> lignes;
    TBulletinEleve *bulletin = eleve.GetBulletin();
    if (!bulletin)
        return lignes;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    if (!periodes || periodes->Count() == 0)
        return lignes;
    TBulletinEleveMatieres *matieres = periodes->GetItem(0)->GetMatieres();
    if (!matieres)
        return lignes;
    for (int i = 0; i < matieres->Count(); ++i) {
        const TBulletinEleveMatiere *l = matieres->GetItem(i);
        TMatiereClasse *mc = l->GetMatiereClasse();
        // Lines without a class subject are skipped, so the result can be shorter than the report
        // card and its indexes do not match those of the card.
        if (!mc || !mc->Matiere)
            continue;
        TLigneConseil ligne;
        ligne.Matiere = mc->Matiere;
        ligne.MatiereId = mc->Matiere->Id;
        ligne.Libelle = mc->Matiere->LIBELLE_OFFICIEL;
        QList<TProfesseur *> profs;
        l->ListeProfesseurs(profs);
        QStringList noms;
        for (const TProfesseur *p : profs)
            if (p)
                noms << p->GetFullName();
        ligne.Professeurs = noms.join(QLatin1Char('/'));
        ligne.Professeur = l->GetProfesseur();
        lignes << ligne;
    }
    return lignes;
}

QString LibelleConseil(const TConseilClasse &conseil)
{
    QString libelle = QStringLiteral("Conseil de classe  du ") + FormatDateShort(conseil.DATE_CONSEIL);
    // A period of 0 or less means no report-card period and adds nothing; 2 adds "  (P2)".
    if (conseil.PERIODE_BULLETIN > 0)
        libelle += QStringLiteral("  (P%1)").arg(conseil.PERIODE_BULLETIN);
    return libelle;
}

int SelectionConseil(const TConseilsClasse &conseils, TDateTime &dateMemorisee, bool modeTitulaire,
                     TDateTime aujourdhui)
{
    const int n = conseils.Count();
    if (n == 0)
        return -1;
    // The remembered date is compared with its time part, and it wins over the titular mode. When
    // no council matches, the result is -1 and the date is kept, with no fallback to another
    // council.
    if (!dateMemorisee.IsZero()) {
        for (int i = 0; i < n; ++i)
            if (conseils.GetItem(i)->DATE_CONSEIL == dateMemorisee)
                return i;
        return -1;
    }
    if (modeTitulaire) {
        const TDateTime jour = DateOnly(aujourdhui);
        // Searching backwards returns the matching council nearest the end of the list. With
        // councils on the 3rd, 10th and 17th and today the 12th, index 2 is returned; if today is
        // the 20th, the result is -1 and the date stays zero. Only days are compared, so a council
        // held earlier today still counts.
        for (int i = n - 1; i >= 0; --i)
            if (DateOnly(conseils.GetItem(i)->DATE_CONSEIL).Value() >= jour.Value()) {
                dateMemorisee = conseils.GetItem(i)->DATE_CONSEIL;
                return i;
            }
        return -1;
    }
    dateMemorisee = conseils.GetItem(n - 1)->DATE_CONSEIL;
    return n - 1;
}

int NombreObservations(TConseilClasse &conseil)
{
    // The educator text counts as one observation when it is not empty: that text plus two
    // follow-ups gives 3.
    return (conseil.SUIVI_EDUCATEUR.isEmpty() ? 0 : 1) + conseil.GetSuivis()->Count();
}

bool PeutAjouterObservation(TConseilClasse &conseil, int nbLignes)
{
    // With 3 subject lines up to 4 observations fit: at 3 another is allowed, at 4 it is refused.
    return NombreObservations(conseil) < nbLignes + 1;
}

bool HasTypeRemediation(TConseilClasse &conseil, const TRemediationType *type)
{
    TRemediations *r = conseil.GetRemediations();
    // Types are compared by address, so the caller must pass the same type object that the
    // remediations point to, not a copy with an equal id.
    for (int i = 0; i < r->Count(); ++i)
        if (r->GetItem(i)->Type == type)
            return true;
    return false;
}

void CocheTypeRemediation(TConseilClasse &conseil, TRemediationType *type)
{
    TRemediations *r = conseil.GetRemediations();
    // An existing remediation of this type is reused; a new one is built only when the lookup
    // finds none, so ticking twice does not create a second object.
    TRemediation *remediation = r->FindByType(type);
    if (!remediation) {
        auto nouvelle = std::make_unique<TRemediation>();
        nouvelle->Type = type;
        // Both the pointer and the id are set: HasTypeRemediation compares the pointer, while the
        // id is the plain value of the link.
        nouvelle->TYPE_REMEDIATION_ID = type->Id;
        remediation = nouvelle.release();
    }
    r->Add(remediation);
    r->Save();
}

void DecocheTypeRemediation(TConseilClasse &conseil, TRemediationType *type)
{
    conseil.RetireType(type);
    conseil.GetRemediations()->Save();
}

void AppliqueListeRemediation(TConseilClasse &conseil, TRemediationType *type,
                              const QList<TElementListe> &items)
{
    // The ids in the items are teacher ids for value 3 and subject ids for any other value, so the
    // list must have been built for this same type.
    const bool professeurs = type->TYPE_CHAMPS == 3;
    for (const TElementListe &e : items) {
        // Entries without a positive id name no teacher or subject and are passed over, whether
        // ticked or not.
        if (e.Id <= 0)
            continue;
        if (professeurs) {
            if (e.Coche)
                conseil.AjouteProfesseur(type, e.Id);
            else
                conseil.RetireProfesseur(type, e.Id);
        } else {
            if (e.Coche)
                conseil.AjouteMatiere(type, e.Id);
            else
                conseil.RetireMatiere(type, e.Id);
        }
    }
}

QList<TEleve *> ElevesPortee(TEcole &ecole, const TCibleConseil &cible, bool avecSortis)
{
    QList<TEleve *> eleves;
    const auto ajouteClasse = [&](const TClasse *classe) {
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (e && (avecSortis || !e->FlgSortie))
                eleves << e;
        }
    };
    // A scope whose pupil or class pointer is null yields an empty list, so the callers then do
    // nothing. For a single pupil, avecSortis is not consulted.
    switch (cible.Portee) {
    case TPorteeConseil::Eleve:
        if (cible.Eleve)
            eleves << cible.Eleve;
        break;
    case TPorteeConseil::Classe:
        if (cible.Classe)
            ajouteClasse(cible.Classe);
        break;
    case TPorteeConseil::Niveau:
    case TPorteeConseil::Ecole:
        // Level and school share this loop; the school scope accepts each class, the level scope
        // only those whose level matches.
        for (int c = 0; c < ecole.NbClasses(); ++c) {
            const TClasse *classe = ecole.GetClasse(c);
            if (classe && (cible.Portee == TPorteeConseil::Ecole || classe->Niveau == cible.Niveau))
                ajouteClasse(classe);
        }
        break;
    }
    return eleves;
}

namespace {

// After a write for many pupils, the others read their councils again; after
// a failure every one does, the lists then holding what was never stored.
void ConseilsLibereCaches(const QList<TEleve *> &eleves, const TEleve *garde)
{
    for (TEleve *e : eleves)
        if (e != garde)
            e->ReleaseConseilsClasse();
}

} // namespace

int CreeConseils(TEcole &ecole, const TCibleConseil &cible, TDateTime date, int periode,
                 TEleve *eleveDialogue)
{
    const TDateTime jour = DateOnly(date);
    // Pupils who left are included only when the scope is one pupil, since that pupil was chosen
    // explicitly.
    const QList<TEleve *> eleves = ElevesPortee(ecole, cible, cible.Portee == TPorteeConseil::Eleve);
    int crees = 0;
    try {
        TSaveTransaction tx;
        for (TEleve *e : eleves) {
            TConseilsClasse *liste = e->GetConseilsClasse();
            if (liste->FindByDate(jour))
                continue;
            auto conseil = std::make_unique<TConseilClasse>(liste);
            conseil->DATE_CONSEIL = jour;
            conseil->PERIODE_BULLETIN = periode;
            // The list is tracked before the council is added, so the transaction knows it before
            // its content changes.
            tx.Track(*liste);
            liste->Add(conseil.release());
            liste->Save();
            ++crees;
        }
        tx.Commit();
    } catch (...) {
        // The transaction object belongs to the try block, so it is already destroyed,
        // uncommitted, when the lists are released here.
        ConseilsLibereCaches(eleves, nullptr);
        throw;
    }
    // For a single pupil nothing is released, because the list just changed is the one in use. For
    // a group, only the dialog's pupil keeps its list.
    if (cible.Portee != TPorteeConseil::Eleve)
        ConseilsLibereCaches(eleves, eleveDialogue);
    return crees;
}

int SupprimeConseils(TEcole &ecole, const TCibleConseil &cible, TDateTime date, TEleve *eleveDialogue)
{
    const QList<TEleve *> eleves = ElevesPortee(ecole, cible, true);
    const TDateTime jour = DateOnly(date);
    int supprimes = 0;
    try {
        TSaveTransaction tx;
        TQueryInternal q;
        for (TEleve *e : eleves) {
            TConseilsClasse *liste = e->GetConseilsClasse();
            // Every council of that day, whatever its time.
            QList<int> ids;
            // Ids and moments are collected before anything is deleted, because deleting while
            // walking the list would shift its indexes. Two councils at 00:00 and one at 14:00
            // give three ids but two moments, so DeleteByDate runs once per moment.
            QList<TDateTime> moments;
            for (int i = 0; i < liste->Count(); ++i) {
                const TConseilClasse *c = liste->GetItem(i);
                if (DateOnly(c->DATE_CONSEIL) == jour) {
                    ids << c->Id;
                    if (!moments.contains(c->DATE_CONSEIL))
                        moments << c->DATE_CONSEIL;
                }
            }
            if (ids.isEmpty())
                continue;
            // The follow-ups and remediations would be left without council.
            for (const int id : ids) {
                // A council without a positive id was never stored, so no rows can depend on it.
                if (id <= 0)
                    continue;
                for (const char *sql : {"DELETE FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = :iConseil",
                                        "DELETE FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = :iConseil"}) {
                    // One query object serves all statements, so the previous text must be cleared
                    // before the next is added.
                    q.SQL().Clear();
                    q.SQL().Add(QString::fromLatin1(sql));
                    q.ParamByName(QStringLiteral("iConseil")).SetAsInteger(id);
                    q.ExecSQL();
                }
            }
            tx.Track(*liste);
            for (const TDateTime moment : moments)
                liste->DeleteByDate(moment);
            liste->Save();
            // The count comes from the ids, so several councils of one pupil on that day are each
            // counted.
            supprimes += int(ids.size());
        }
        tx.Commit();
    } catch (...) {
        ConseilsLibereCaches(eleves, nullptr);
        throw;
    }
    // The pupil who keeps the list is the target itself for a single-pupil scope, and otherwise
    // the dialog's pupil; the others read their councils again.
    ConseilsLibereCaches(eleves, cible.Portee == TPorteeConseil::Eleve ? cible.Eleve : eleveDialogue);
    return supprimes;
}
