/*
 * Turns a pupil's meal rows for one day into the caption and colour of a photo frame, and turns a
 * click on it into a change of those rows. Display and click both find the rows by pupil and day,
 * then look up the type's position in the wall's list, which sets the colour and the next step of
 * the cycle. The rows belong to the school's meal collection, and a click saves it before
 * returning, so the next display reads the new state.
 */
#include "meals/PresenceRepas.h"

#include "core/GlobalRecords.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The rows of the pupil on that day, in collection order.
QList<TRepasEleve *> RepasDuJourPresence(TRepasEleves &repas, int eleveId, TDateTime jour)
{
    QList<TRepasEleve *> lignes;
    // Both dates go through DateOnly, so a time of day in DATE_REPAS does not hide a row.
    const double j = DateOnly(jour).Value();
    for (int i = 0; i < repas.Count(); ++i) {
        TRepasEleve *r = repas.GetItem(i);
        if (r->ELEVE_ID == eleveId && DateOnly(r->DATE_REPAS).Value() == j)
            lignes << r;
    }
    return lignes;
}

qsizetype PositionTypePresence(const QList<TTypeRepas *> &types, int typeId)
{
    for (qsizetype i = 0; i < types.size(); ++i)
        if (types[i] && types[i]->Id == typeId)
            return i;
    // ClicPresenceRepas relies on -1: adding 1 gives index 0, the first type.
    return -1;
}

} // namespace

QColor CouleurPresenceRepas(int position)
{
    // Position 4 gives 4 % 3 = 1, the green of position 1.
    switch (position % 3) {
    case 0:
        return QColor(100, 100, 255);
    case 1:
        return QColor(0, 196, 24);
    default:
        return QColor(255, 128, 64);
    }
}

TStatutPresenceRepas StatutPresenceRepas(TEcole &ecole, const QList<TTypeRepas *> &types, int eleveId,
                                         TDateTime jour)
{
    TStatutPresenceRepas statut;
    const QList<TRepasEleve *> lignes = RepasDuJourPresence(*ecole.GetRepasEleves(), eleveId, jour);
    if (lignes.isEmpty())
        return statut;
    const int typeId = lignes.last()->REPAS_TYPE_ID;
    const qsizetype position = PositionTypePresence(types, typeId);
    if (position >= 0) {
        statut.Texte = types[position]->LIBELLE;
        statut.Couleur = CouleurPresenceRepas(int(position));
    } else {
        statut.Texte = ecole.GetTypesRepas()->GetLibelle(typeId);
        statut.Couleur = Qt::black;
    }
    statut.Visible = true;
    return statut;
}

// False leaves `cout` untouched, so the caller must not use it then.
bool CoutPresenceRepas(const TTypeRepas &type, TEleve &eleve, Currency &cout)
{
    const bool interne = eleve.GetEtude().CODE_INTEXT == QLatin1String("I");
    if (!GlobalParams.FLG_TARIF) {
        cout = interne ? Currency() : type.MONTANT;
        return true;
    }
    if (GlobalParams.REGL_TARIF != 1 || !eleve.Classe)
        return false;
    // An empty class code matches neither letter and takes TARIF_3.
    const QString code = eleve.Classe->ClasseCode.left(1).toUpper();
    if (code == QLatin1String("M"))
        cout = type.TARIF_1;
    else if (code == QLatin1String("P"))
        cout = type.TARIF_2;
    else
        cout = type.TARIF_3;
    if (interne)
        cout = Currency();
    return true;
}

TClicPresenceRepas ClicPresenceRepas(TEcole &ecole, TEleve &eleve, const QList<TTypeRepas *> &types,
                                     TDateTime aujourdhui, bool gauche, bool verifieDroit,
                                     const QString &codeUtilisateur)
{
    if (verifieDroit && !CheckDroitModification(&ecole, nullptr, codeUtilisateur))
        return TClicPresenceRepas::Refuse;
    // The empty list must be ruled out here: with size 0, an unknown type's -1 would equal size -
    // 1 below and delete the row.
    if (!gauche || types.isEmpty())
        return TClicPresenceRepas::Inchange;
    TRepasEleves &repas = *ecole.GetRepasEleves();
    const QList<TRepasEleve *> lignes = RepasDuJourPresence(repas, eleve.ELEVE_ID, aujourdhui);
    TRepasEleve *ligne = lignes.isEmpty() ? nullptr : lignes.first();
    TTypeRepas *type = nullptr;
    TClicPresenceRepas issue = TClicPresenceRepas::Ajoute;
    if (ligne) {
        const qsizetype position = PositionTypePresence(types, ligne->REPAS_TYPE_ID);
        // With types 4, 7, 9: no row gives 4, then 7, then 9, and a click on 9 deletes the row.
        if (position == types.size() - 1) {
            repas.Delete(ligne);
            repas.Save();
            return TClicPresenceRepas::Supprime;
        }
        // A type the list does not hold starts the cycle again.
        type = types[position + 1];
        issue = TClicPresenceRepas::Change;
    } else {
        type = types.first();
        ligne = new TRepasEleve;
    }
    ligne->REPAS_TYPE_ID = type->Id;
    ligne->DATE_REPAS = DateOnly(aujourdhui);
    ligne->ELEVE_ID = eleve.ELEVE_ID;
    ligne->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    Currency cout;
    // On false, a changed row keeps the COUT it had.
    if (CoutPresenceRepas(*type, eleve, cout))
        ligne->COUT = cout;
    repas.Add(ligne);
    repas.Save();
    return issue;
}
