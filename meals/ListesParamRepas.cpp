/*
 * Holds the rules behind the meal settings lists: services, closures, restaurants, machines and
 * button sizes. Services and closures are checked first, then changed in memory and saved at once
 * by LprEnregistre in a transaction. When that save fails, the object and its list are put back as
 * they were and the exception goes on to the caller. The remaining functions only read, filter or
 * format values.
 */
#include "meals/ListesParamRepas.h"

#include "core/SaveTransaction.h"
#include "core/base/NumberRoutines.h"
#include "meals/Class_RepasServices.h"
#include "model/school/Class_Conge.h"

#include <algorithm>

const QString kServiceExisteDeja = QStringLiteral("Ce service existe déjà.");
const QString kSelectionneService = QStringLiteral("Veuillez sélectionner un numéro de service.");
const QString kLibelleServiceVide = QStringLiteral("Veuillez remplir le libellé.");
const QString kCongeFinAvantDebut =
    QStringLiteral("La date de fin doit être postérieure à la date de début.");
const QString kRestaurantUtilise = QStringLiteral("Ce restaurant est utilisé et ne peut pas être supprimé.");
const QString kConfirmeEffacementConge = QStringLiteral("Confirmez-vous l'effacement de ce congé ?");
const QString kConfirmeEffacementRestaurant =
    QStringLiteral("Confirmez-vous l'effacement de ce restaurant ?");

namespace {

// The form in which labels are compared: " Midi " and "MIDI" give the same key.
QString LprCleLibelle(const QString &libelle)
{
    return libelle.trimmed().toUpper();
}

// Saves the list in its own transaction (joined to one already open).
void LprEnregistre(TDistributor &liste)
{
    // Commit is reached only when Save has not thrown; the callers undo their own changes in
    // memory when an exception comes out of here.
    TSaveTransaction tx;
    tx.Track(liste);
    liste.Save();
    tx.Commit();
}

} // namespace

// The number or the label alone is enough to make a duplicate. `courant` is left out, so a service
// can be saved again unchanged; with null, every service is compared.
bool ServiceEnDouble(const TRepasServices &services, const TRepasService *courant, int numero,
                     const QString &libelle)
{
    const QString cle = LprCleLibelle(libelle);
    for (int i = 0; i < services.Count(); ++i) {
        const TRepasService *s = services.GetItem(i);
        if (s == courant)
            continue;
        if (s->NUMERO_SERVICE == numero || LprCleLibelle(s->LIBELLE) == cle)
            return true;
    }
    return false;
}

TRepasService *EnregistreService(TRepasServices &services, TRepasService *courant, const QString &numeroTexte,
                                 const QString &libelle)
{
    // The number is read and both checks are made before anything changes, so a refusal leaves the
    // service and the list untouched.
    const int numero = StrToInt(numeroTexte);
    // The table requires a label: refused here rather than by the server.
    if (libelle.trimmed().isEmpty())
        throw EListeParamRepas(kLibelleServiceVide);
    if (ServiceEnDouble(services, courant, numero, libelle))
        throw EListeParamRepas(kServiceExisteDeja);
    TRepasService *s = courant ? courant : new TRepasService;
    // Copied before the fields are changed: the handler below puts these values back.
    const TRepasService avant = *s;
    s->NUMERO_SERVICE = numero;
    s->LIBELLE = libelle;
    services.Add(s);
    try {
        LprEnregistre(services);
    } catch (...) {
        // The panel keeps what was typed; the list keeps what is stored.
        if (courant) {
            // State goes back with the fields, so that the service does not stay marked for a save
            // that failed. A new service is taken out of the list and freed instead.
            courant->NUMERO_SERVICE = avant.NUMERO_SERVICE;
            courant->LIBELLE = avant.LIBELLE;
            courant->State = avant.State;
        } else {
            services.Remove(s);
            delete s;
        }
        throw;
    }
    return s;
}

TConge *EnregistreConge(TConges &conges, TConge *existant, const TCongeSaisi &saisie)
{
    const TDateTime debut = DateOnly(saisie.debut);
    // A zero end date stays zero and skips the order check. An end equal to the start passes,
    // since both have lost their time.
    const TDateTime fin = saisie.fin.IsZero() ? TDateTime() : DateOnly(saisie.fin);
    if (!fin.IsZero() && fin < debut)
        throw EListeParamRepas(kCongeFinAvantDebut);

    TConge *c = existant ? existant : new TConge;
    const TConge avant = *c;
    // Undoes either case: an existing closure gets its fields and State back, a new one leaves the
    // list and is freed, so its pointer must not be used afterwards.
    const auto remetAvant = [&] {
        if (existant) {
            existant->DATE_DEBUT = avant.DATE_DEBUT;
            existant->DATE_FIN = avant.DATE_FIN;
            existant->LIBELLE = avant.LIBELLE;
            existant->TYPE_ENSEIGNEMENT_CONCERNE = avant.TYPE_ENSEIGNEMENT_CONCERNE;
            existant->FLG_REPAS = avant.FLG_REPAS;
            existant->AJOUT_MODULE_REPAS = avant.AJOUT_MODULE_REPAS;
            existant->State = avant.State;
        } else {
            conges.Remove(c);
            delete c;
        }
    };
    c->DATE_DEBUT = debut;
    c->DATE_FIN = fin;
    c->LIBELLE = saisie.libelle;
    c->TYPE_ENSEIGNEMENT_CONCERNE = kCongeTousNiveaux;
    c->FLG_REPAS = true;
    // Set only at creation: a closure that came from elsewhere keeps its own value when it is
    // edited here.
    if (!existant)
        c->AJOUT_MODULE_REPAS = true;
    try {
        // Adding is inside the try as well, so that a failure there is undone in the same way as a
        // failed save.
        conges.Add(c);
        LprEnregistre(conges);
    } catch (...) {
        remetAvant();
        throw;
    }
    return c;
}

void SupprimeConge(TConges &conges, TConge *conge)
{
    if (!conge)
        return;
    // The position is taken before the deletion, because the handler needs it to put the closure
    // back in the same place.
    const qsizetype at = conges.Items.indexOf(conge);
    if (at < 0)
        return;
    conges.Delete(conge);
    try {
        LprEnregistre(conges);
    } catch (...) {
        // Still stored: back in the list, no longer pending.
        conges.Deleted.removeOne(conge);
        conge->State = osNoChange;
        conges.Items.insert(at, conge);
        throw;
    }
}

// Sorts a list of pointers and leaves `conges` in its own order. Closures that start on the same
// day keep the order they had there.
QList<TConge *> CongesParDate(const TConges &conges)
{
    QList<TConge *> liste;
    for (int i = 0; i < conges.Count(); ++i)
        liste << conges.GetItem(i);
    std::stable_sort(liste.begin(), liste.end(),
                     [](const TConge *a, const TConge *b) { return a->DATE_DEBUT < b->DATE_DEBUT; });
    return liste;
}

bool RestaurantUtilise(int borneId)
{
    // Each query covers one table that can name a restaurant, and the first row found ends the
    // search. A table counts as a use only if it is listed here.
    static const char *const kLprUsages[] = {
        "SELECT 1 FROM REPAS_MACHINE WHERE RESTAURANT_ID = :iBorne",
        ("SELECT 1 FROM REPAS_TYPE WHERE RESTO_ID_1 = :iBorne OR RESTO_ID_2 = :iBorne OR RESTO_ID_3 = "
         ":iBorne "
         "OR RESTO_ID_4 = :iBorne"),
        "SELECT 1 FROM REPAS_ELEVE WHERE BORNE_ID = :iBorne OR RESERVATION_FOR_RESTO_ID = :iBorne",
        "SELECT 1 FROM ARCHIVES_REPAS_ELEVE WHERE BORNE_ID = :iBorne OR RESERVATION_FOR_RESTO_ID = :iBorne",
    };
    for (const char *sql : kLprUsages) {
        TQueryInternal q;
        q.SetRequestLive(false);
        // One row is enough to answer, so the server can stop at the first.
        q.SQL().Add(QString::fromLatin1(sql) + QStringLiteral(" LIMIT 1"));
        q.ParamByName(QStringLiteral("iBorne")).SetAsInteger(borneId);
        q.Open();
        if (!q.IsEmpty())
            return true;
    }
    return false;
}

QString LibelleMachine(const TMachineLigne &machine)
{
    // A nickname made only of spaces counts as none; a real one is returned as stored, without
    // trimming.
    return machine.surnom.trimmed().isEmpty() ? machine.nom : machine.surnom;
}

QList<TMachineLigne> MachinesDuType(const QList<TMachineLigne> &machines, int type)
{
    QList<TMachineLigne> liste;
    for (const TMachineLigne &m : machines)
        if (m.type == type)
            liste << m;
    return liste;
}

QString TailleBoutonsAffichee(int taille)
{
    // A stored 0 is shown as 160. TailleBoutonsSaisie does not turn it back: the text "160" is
    // read as 160.
    return QString::number(taille == 0 ? 160 : taille);
}

int TailleBoutonsSaisie(const QString &texte)
{
    return StrToInt(texte);
}
