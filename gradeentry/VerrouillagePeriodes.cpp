/*
 * Opens, closes and publishes the periods of report-card models, saves those changes and sends the
 * models to the platform. The two toggles change only the objects in memory and mark them through
 * VerrouMarque; EnregistreVerrouillages then writes the marked periods of all models together, and
 * EnvoieModelesPlateforme is meant to follow that save. Verrouille holds the teachers' lock and
 * FLG_PARENT the publication. Opening a period closes the others of its model in memory, and the
 * save counts the open ones again in the database, where other workstations write too.
 */
#include "gradeentry/VerrouillagePeriodes.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <vector>

const QString kMessageModelesRefuses = QStringLiteral(
    "La plateforme n'a pas accepté les modèles de bulletins : les verrouillages sont enregistrés "
    "mais rien n'a été publié. Cliquez à nouveau sur « Terminer » pour les envoyer.");

const QString kMessagePeriodeSansLibelle =
    QStringLiteral("Une période sans libellé ne peut être ni ouverte ni publiée.");

namespace {
// A label made only of spaces counts as missing.
bool VerrouSansLibelle(const TModeleBulletinPeriode &periode)
{
    return periode.LIBELLE.trimmed().isEmpty();
}

// Marks the period for the next save. The collection leaves out a period
// without a label; its closing is kept all the same, or it would stay open
// beside the one just opened.
void VerrouMarque(TModeleBulletin &modele, TModeleBulletinPeriode &periode)
{
    // Modifie is called first for its effect; Add runs only when it returns false and the period
    // is closed.
    TModeleBulletinPeriodes *periodes = modele.GetPeriodes();
    if (!periodes->Modifie(&periode) && periode.Verrouille)
        periodes->Add(&periode);
}
// Another workstation may have opened a period of the model since it was
// read, which the save keeps as that workstation's change: two open periods
// would let the teachers type into both.
void VerrouUneSeuleOuverte(TModeleBulletin &modele)
{
    // Runs after the saves, on the database of the periods' own query, so the count includes the
    // rows just written.
    TQuery q(modele.GetPeriodes()->Query->Database());
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele AND "
                               "OUVERT = :sOuvert"));
    q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele.Id);
    q.ParamByName(QStringLiteral("sOuvert")).SetAsString(QStringLiteral("1"));
    q.Open();
    // None or one open period passes. If this window opened P2 while another workstation opened
    // P3, the count is 2 and the throw leaves before the commit.
    if (q.Fields(0).AsInteger() > 1)
        throw EDistributor(
            QStringLiteral("Une autre période du modèle « %1 » a été ouverte depuis un autre poste : "
                           "rien n'a été enregistré. Fermez cette fenêtre puis rouvrez-la pour voir "
                           "les périodes ouvertes.")
                .arg(modele.LIBELLE));
}
} // namespace

TReglagesVerrouillage ReglagesVerrouillage()
{
    TReglagesVerrouillage r;
    // An address made only of spaces counts as no platform.
    r.Plateforme = !GlobalParams.WEB_URL.trimmed().isEmpty();
    r.Version = GlobalParams.WEB_VERS;
    return r;
}

QList<TModeleBulletin *> ModelesVerrouillables(TEcole &ecole)
{
    QList<TModeleBulletin *> modeles;
    if (!ecole.Grilles)
        return modeles;
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    for (int i = 0; i < ecole.Grilles->Count(); ++i) {
        const TGrille *g = ecole.Grilles->GetItem(i);
        // A null grid, a grid without definition and a definition without model are all skipped.
        // Duplicates are found by pointer, so two grids sharing one model object give one entry.
        const TClasseBulletin *definition =
            g ? definitions->FindByEtudeGrille(g->ClasseCode, g->GrilleCode) : nullptr;
        if (definition && definition->Modele && !modeles.contains(definition->Modele))
            modeles.append(definition->Modele);
    }
    return modeles;
}

QList<TModeleBulletinPeriode *> PeriodesTriees(TModeleBulletin &modele)
{
    QList<TModeleBulletinPeriode *> liste;
    const TModeleBulletinPeriodes *periodes = modele.GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i)
        liste.append(periodes->GetItem(i));
    // Only the list of pointers is sorted, not the model's collection; periods with the same
    // number keep the collection's order.
    std::stable_sort(liste.begin(), liste.end(),
                     [](const auto *a, const auto *b) { return a->PERIODENUM < b->PERIODENUM; });
    return liste;
}

TBascule BasculeVerrouillage(TModeleBulletin &modele, TModeleBulletinPeriode &periode)
{
    // Tested before the flip, so a refused opening changes and marks nothing.
    if (periode.Verrouille && VerrouSansLibelle(periode))
        return TBascule::SansLibelle;
    periode.Verrouille = !periode.Verrouille;
    if (periode.Verrouille) {
        VerrouMarque(modele, periode);
        return TBascule::Change;
    }
    // Published only while closed, whatever the platform generation: a later
    // switch to the automatic engine must not publish an open period.
    periode.FLG_PARENT = false;
    VerrouMarque(modele, periode);
    // With P1 open, a click on closed P2 leaves P2 open and unpublished and P1 closed. The others'
    // FLG_PARENT is not touched: a published period stays published.
    for (TModeleBulletinPeriode *autre : PeriodesTriees(modele)) {
        if (autre == &periode)
            continue;
        autre->Verrouille = true;
        VerrouMarque(modele, *autre);
    }
    return TBascule::Change;
}

TBascule BasculePublication(TModeleBulletin &modele, TModeleBulletinPeriode &periode)
{
    // Comes before the label test, so an open period without a label answers Inchange, not
    // SansLibelle.
    if (periode.IsOuvert())
        return TBascule::Inchange;
    if (VerrouSansLibelle(periode))
        return TBascule::SansLibelle;
    periode.FLG_PARENT = !periode.FLG_PARENT;
    VerrouMarque(modele, periode);
    return TBascule::Change;
}

void EnregistreVerrouillages(const QList<TModeleBulletin *> &modeles)
{
    bool modifie = false;
    for (TModeleBulletin *m : modeles)
        modifie = modifie || m->GetPeriodes()->IsModified();
    // With nothing marked, neither the right is asked for nor a transaction started.
    if (!modifie)
        return;
    ExigeDroit(kDroitReglagesBulletins);
    WithDistributorErrors([&] {
        // The order is track, save, count, commit. All models are saved before the first count,
        // and a throw from any step leaves without Commit, so one refused model holds back the
        // others too.
        TSaveTransaction tx;
        for (TModeleBulletin *m : modeles)
            tx.Track(*m->GetPeriodes());
        for (TModeleBulletin *m : modeles)
            m->GetPeriodes()->Save();
        for (TModeleBulletin *m : modeles)
            VerrouUneSeuleOuverte(*m);
        tx.Commit();
    });
}

TEnvoiModeles EnvoieModelesPlateforme(TEcole &ecole, const TReglagesVerrouillage &reglages)
{
    // A generation other than 0 or 1 sends nothing, even with an address set.
    if (!reglages.Plateforme || (reglages.Version != 0 && reglages.Version != 1))
        return TEnvoiModeles::SansPlateforme;
    std::unique_ptr<TSynchronisationPlateforme> synchro = CreeSynchronisationPlateforme();
    if (!synchro)
        return TEnvoiModeles::SansMoteur;
    synchro->InitParam(&ecole, 1);
    if (reglages.Version == 0) {
        synchro->SyncBulletinModels();
        return TEnvoiModeles::Envoye;
    }
    return synchro->SynchroniseModelesBulletins(true) ? TEnvoiModeles::Envoye : TEnvoiModeles::Refuse;
}
