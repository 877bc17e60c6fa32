/*
 * Lists the year's outings that can be charged to parents and turns one of them into a fee. The
 * listing works from the year's cached lists, while the billing checks the cached outing first and
 * then reads its FRAIS_ID again from the database inside the money transaction. The fee is written
 * first, then the pupil rows that carry its Id, then the outing that points to it. FRAIS_ID links
 * the two halves: above 0 it marks an outing as billed, which changes its place in the list and
 * makes a second billing refused. When a step fails, the objects in memory are put back by hand
 * after the transaction has ended.
 */
#include "childcare/FacturationActivites.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/TransactionArgent.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "documents/Class_DocUsers.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

namespace {

// The user document whose text the fee's payment letter starts from.
constexpr int kFactDocumentPaiement = 116;

// The cost must be strictly above zero, so a free outing is refused even when accepted.
bool FactEstFacturable(const TActivite &a)
{
    return a.IsAcceptee() && !a.FLG_REFUS && a.GetCoutFinal() > Currency();
}

// The fixed text covers an id of 0 or less as well as a teacher who is not found among the year's.
QString FactOrganisateur(TEcole &ecole, const TActivite &a)
{
    if (a.ORGANISATEUR_ID > 0)
        if (TProfesseurs *profs = ecole.GetProfesseurs())
            if (const TProfesseur *p = profs->FindById(a.ORGANISATEUR_ID))
                return p->GetFullName();
    return QStringLiteral("Professeur supprimé");
}

// What another workstation may have written since the list was read.
int FactFraisStocke(int activiteId)
{
    // The query goes past the cached outing on purpose, since that object keeps the value it had
    // when the list was loaded.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT FRAIS_ID FROM ACTIVITE WHERE ACTIVITE_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(activiteId);
    q.Open();
    if (q.Eof())
        throw Exception(QStringLiteral("Cette activité n'existe plus : rien n'a été enregistré."));
    return q.FieldByName(QStringLiteral("FRAIS_ID")).AsInteger();
}

} // namespace

QString MessageActiviteDejaFacturee()
{
    return QStringLiteral("L'activité cochée a déjà créée en tant que frais.");
}

QList<TLigneFraisActivite> ListeActivitesFacturables(TEcole &ecole, bool aFacturer, bool dejaFacturees)
{
    QList<TLigneFraisActivite> lignes;
    QList<TActivite *> activites;
    ecole.GetAllActivite()->GetActivitesFacturables(activites);
    TAllActiviteEleve *participations = ecole.GetAllActiviteEleve();
    QList<TActiviteEleve *> participants;
    for (const TActivite *a : activites) {
        // With both flags false, an outing whose FRAIS_ID is -1 is still listed, while 0 needs
        // aFacturer and 12 needs dejaFacturees.
        const bool liste =
            a->FRAIS_ID < 0 || (a->FRAIS_ID == 0 && aFacturer) || (a->FRAIS_ID > 0 && dejaFacturees);
        if (!liste)
            continue;
        TLigneFraisActivite l;
        l.ActiviteId = a->Id;
        l.Facturee = a->FRAIS_ID > 0;
        l.Libelle = a->NOM_ACTIVITE;
        l.Organisateur = FactOrganisateur(ecole, *a);
        l.Date = FormatDateAbbrev(a->DATE_DEPART);
        // These are all the participants, including those CreeFraisActivite would skip, so the
        // number can be higher than the pupil rows a billing creates.
        l.NombreEleves = participations->GetParticipants(a->Id, participants);
        l.Prix = FloatToStr(a->GetCoutFinal().ToDouble()) + QStringLiteral(" €");
        lignes.append(l);
    }
    return lignes;
}

TFraisActiviteCree CreeFraisActivite(TEcole &ecole, int activiteId)
{
    ExigeDroit(kDroitFrais);
    TAllActivite *activites = ecole.GetAllActivite();
    TActivite *a = activites->FindById(activiteId);
    if (!a)
        throw Exception(QStringLiteral("Cette activité n'existe plus : rien n'a été enregistré."));
    // A cheap refusal from memory before the lock is taken; FactFraisStocke repeats the check on
    // the stored value.
    if (a->FRAIS_ID > 0)
        throw Exception(MessageActiviteDejaFacturee());
    if (!FactEstFacturable(*a))
        throw Exception(QStringLiteral("Seule une activité acceptée dont le coût final est supérieur à 0 "
                                       "peut devenir un frais : rien n'a été "
                                       "enregistré."));

    TAllFrais *fees = ecole.GetAllFrais();
    TFraisEleves2 *rows = ecole.GetFraisEleves();
    TAllActiviteEleve *participations = ecole.GetAllActiviteEleve();
    QList<TActiviteEleve *> participants;
    participations->GetParticipants(a->Id, participants);

    TFraisActiviteCree cree;
    TFrais *fee = nullptr;
    QList<TFraisEleve2 *> nouvelles;
    // Kept outside the try block so that the handler can still restore them.
    const int ancienFrais = a->FRAIS_ID;
    const TObjectState ancienEtat = a->State;
    try {
        {
            // The money lock makes two workstations billing the same outing
            // run one after the other: the second reads the first's FRAIS_ID.
            TTransactionArgent tx;
            tx.Track(*fees);
            tx.Track(*rows);
            tx.Track(*activites);
            if (FactFraisStocke(a->Id) > 0)
                RefuseArgent(
                    QStringLiteral("L'activité a déjà été facturée par un autre poste : rien n'a été "
                                   "enregistré."));

            fee = new TFrais;
            fee->LIBELLE = a->NOM_ACTIVITE;
            fee->MONTANT = a->GetCoutFinal();
            fee->DATE_FRAIS = a->DATE_DEPART;
            fee->DATE_ECHEANCE = a->DATE_DEPART;
            fee->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
            if (a->ORGANISATEUR_ID > 0)
                fee->PROF_ID[0] = a->ORGANISATEUR_ID;
            // Without that user document the fee keeps its default document type and content, and
            // the billing goes on.
            if (TDocUsers *docs = ecole.GetDocUsers())
                if (const TDocUser *doc = docs->FindById(kFactDocumentPaiement)) {
                    fee->TYPE_DOCUMENT = kDocumentVirement;
                    fee->CONTENU = QString::fromLatin1(doc->GetContent());
                }
            // The fee is saved before anything else because the pupil rows and the outing both
            // store fee->Id.
            fees->Add(fee);
            fees->Save();

            for (const TActiviteEleve *p : participants) {
                // A participant the year does not know gets neither a row nor a place in EleveIds.
                if (!ecole.GetEleveById(p->ELEVE_ID))
                    continue;
                auto *row = new TFraisEleve2;
                row->ELEVE_ID = p->ELEVE_ID;
                row->FRAIS_ID = fee->Id;
                rows->Add(row);
                nouvelles.append(row);
                cree.EleveIds.append(p->ELEVE_ID);
            }
            rows->Save();

            a->FRAIS_ID = fee->Id;
            activites->Add(a);
            activites->Save();
            tx.Commit();
        }
    } catch (...) {
        // The rollback gave the rows back; the lists drop what was never stored.
        for (TFraisEleve2 *row : nouvelles) {
            // Each row leaves the list before it is deleted, or the year's list would hold a
            // dangling pointer. By now tx is already destroyed, as its block ends before the
            // handler runs.
            rows->Items.removeOne(row);
            delete row;
        }
        if (fee) {
            fees->Items.removeOne(fee);
            delete fee;
        }
        // Both values go back together: with FRAIS_ID alone restored, the outing would keep the
        // state the failed attempt gave it.
        a->FRAIS_ID = ancienFrais;
        a->State = ancienEtat;
        throw;
    }
    cree.FraisId = fee->Id;
    return cree;
}
