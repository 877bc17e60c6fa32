#include "reportcard/OutilsModules.h"

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

// Pupils whose cards are read together and written in one transaction.
constexpr int kLotOutilsModules = 32;

bool DateDansPeriodeOutil(TDateTime date, TDateTime debut, TDateTime fin)
{
    if (date.IsZero())
        return false;
    const QDate jour = date.ToDate();
    return jour >= debut.ToDate() && jour <= fin.ToDate();
}

QString DateLongueOutil(TDateTime date)
{
    if (date.IsZero())
        return {};
    return QLocale(QLocale::French, QLocale::Belgium).toString(date.ToDate(), QStringLiteral("d MMMM yyyy"));
}

// The lines of the card's period that the conversion would set to `nc`'s
// value for lack of a module result, among those holding a grade now.
int CotesEcraseesCarte(TBulletinEleve *bulletin, const TModeleBulletinPeriode *periodeModele, bool nc)
{
    TBulletinElevePeriode *p = bulletin->GetPeriodes()->FindPeriode(periodeModele->PERIODENUM);
    if (!p)
        return 0;
    TModeleBulletin *modele = bulletin->GetModeleBulletin();
    const bool incluse = modele && modele->GetPeriodes()->IsPeriodeIncluse(periodeModele);
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    const QString remplacement = nc ? QStringLiteral("NC") : QString();
    int nombre = 0;
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        const QString cote = l->COTE.trimmed();
        if (!l->MatiereClasse || !l->MatiereClasse->IsEvaluee() || cote.isEmpty() ||
            cote.compare(remplacement, Qt::CaseInsensitive) == 0)
            continue;
        bool moyenne = false;
        if (!incluse) {
            TBulletinEleveMatiereModules *modules = l->GetModules();
            for (int j = 0; j < modules->Count() && !moyenne; ++j) {
                const TBulletinEleveMatiereModule *m = modules->GetItem(j);
                moyenne = DateDansPeriodeOutil(m->DATE_OBT, debut, fin) &&
                          EvalNumbers::ReadNumber(m->POURCENTAGE, nullptr, true);
            }
        }
        if (!moyenne)
            ++nombre;
    }
    return nombre;
}

void PrechargeLot(const QList<TEleve *> &lot)
{
    try {
        PrechargeBulletins(lot);
    } catch (const Exception &) {
        // Each pupil is then read alone, and a failure is his own.
    }
}

void LibereLot(const QList<TEleve *> &lot, const TEleve *garde)
{
    // The shown pupil's card stays: his window reloads it on 6054.
    for (TEleve *e : lot)
        if (e != garde)
            e->ReleaseBulletins();
}

// The blank lines of one period that the NC tool fills, found for a batch
// of pupils by one query instead of reading their whole cards: the tool
// changes one column of a few lines, and reading and saving every card's
// lists was most of its time. Pupils absent from the result take the card's
// way (the shown pupil, whose window keeps his card; no card; another
// year...). A card another pupil had read is released with the batch.
struct TLignesNC
{
    int bulletin = -1;
    QList<QPair<int, QString>> vides; // class subject, grade as read
};

QHash<const TEleve *, TLignesNC> LignesNCDuLot(const QList<TEleve *> &lot, const TModeleBulletinPeriode *periode,
                                               const TEleve *garde)
{
    QHash<const TEleve *, TLignesNC> lignes;
    if (lot.isEmpty() || !periode)
        return lignes;
    const int annee = lot.first()->AnneeScolaire;
    QHash<int, TEleve *> parId;
    for (TEleve *e : lot)
        if (e && e != garde && e->AnneeScolaire == annee)
            parId.insert(e->ELEVE_ID, e);
    if (parId.isEmpty())
        return lignes;
    static const TListeEntiersSql places(QStringLiteral("e"), kLotOutilsModules);
    TQueryInternal q;
    q.SetRequestLive(false);
    // A card without the period has no line to fill; its lines without a
    // class subject of the pupil's grid are not the card's.
    q.SQL().Add(QStringLiteral(
                    "SELECT be.ELEVEID, be.BULLETINID, be.BULLETINCLASSEID, bem.MATIEREID, bem.COTE "
                    "FROM BULLETIN_ELEVE be LEFT JOIN BULLETIN_ELEVE_MATIERE bem ON bem.BULLETINID = "
                    "be.BULLETINID AND bem.PERIODE_NUM = :iPeriode AND EXISTS (SELECT 1 FROM "
                    "BULLETIN_ELEVE_PERIODE bp WHERE bp.BULLETINID = be.BULLETINID AND bp.PERIODE_NUM = "
                    ":iPeriode2) WHERE be.ANNEESCOLAIRE = :iAnnee AND be.ELEVEID IN (") +
                places.Places() + QStringLiteral(") ORDER BY be.BULLETINID, bem.MATIEREID"));
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode->PERIODENUM);
    q.ParamByName(QStringLiteral("iPeriode2")).SetAsInteger(periode->PERIODENUM);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    const QList<TEleve *> eleves = parId.values();
    places.Lie(q, eleves.size(), [&eleves](int i) { return eleves.at(i)->ELEVE_ID; });
    q.Open();
    const TField &eleve = q.Fields(0);
    const TField &carte = q.Fields(1);
    const TField &definition = q.Fields(2);
    const TField &matiere = q.Fields(3);
    const TField &cote = q.Fields(4);
    for (; !q.Eof(); q.Next()) {
        TEleve *e = parId.value(eleve.AsInteger());
        if (!e)
            continue;
        TGrille *grille = e->GetGrille();
        const TClasseBulletin *def = grille ? grille->GetClasseBulletin() : nullptr;
        if (!def || def->Id == -1 || def->Id != definition.AsInteger())
            continue;
        TLignesNC &l = lignes[e];
        // His first card by identifier, as his own read keeps it.
        if (l.bulletin == -1)
            l.bulletin = carte.AsInteger();
        if (l.bulletin != carte.AsInteger() || matiere.IsNull())
            continue;
        const TMatieresClasse *matieres = grille->GetMatieresClasse();
        if (!matieres || !matieres->FindById(matiere.AsInteger()))
            continue;
        const QString lu = cote.AsString();
        if (lu.trimmed().isEmpty())
            l.vides.append({matiere.AsInteger(), lu});
    }
    return lignes;
}

// "NC" in the blank lines found, stamped with the transaction's server time.
// A line typed meanwhile on another workstation is no longer blank: left.
void EcritLignesNC(const TLignesNC &lignes, int periodeNum, TEleve *e, TQuery &ecriture)
{
    if (lignes.vides.isEmpty())
        return;
    const auto lire = [e] {
        return e->Ecole ? e->Ecole->GetDateServeur() : DataModule1->GetServerDateTime();
    };
    TSaveTransaction *tx = TSaveTransaction::Covering(DataModule1->DBItm);
    const TDateTime date = tx ? tx->ServerTime(lire) : lire();
    for (const auto &[matiere, lu] : lignes.vides) {
        ecriture.Params(0).SetAsDateTime(date);
        ecriture.Params(1).SetAsInteger(lignes.bulletin);
        ecriture.Params(2).SetAsInteger(periodeNum);
        ecriture.Params(3).SetAsInteger(matiere);
        ecriture.Params(4).SetAsString(lu);
        ecriture.ExecSQL();
    }
}

void AppliqueOutil(TOutilModules outil, TBulletinEleve *b, const TModeleBulletinPeriode *periode, bool nc)
{
    if (outil == TOutilModules::Conversion)
        b->ReporteModules(periode, nc);
    else
        b->AjouteNC(periode);
}

QString LigneNonTraite(const QString &libelle, const Exception &erreur)
{
    return libelle + QStringLiteral(" : ") + erreur.Message();
}

using TProgressionOutils = std::function<void(int, int, const QString &)>;

// The batch's cards written in one transaction. False when a write failed:
// the batch is then rolled back and `resultat` left as it was. `annonces`:
// the pupils of the batch told to `progression`.
bool TraiteLotEnsemble(TOutilModules outil, const QList<TEleve *> &lot, int debut, int n,
                       const TModeleBulletinPeriode *periode, bool nc, const TEleve *garde,
                       const TProgressionOutils &progression, int &annonces, TResultatOutilModules &resultat)
{
    TResultatOutilModules duLot;
    try {
        TSaveTransaction tx;
        const QHash<const TEleve *, TLignesNC> directes =
            outil == TOutilModules::AjoutNC ? LignesNCDuLot(lot, periode, garde) : QHash<const TEleve *, TLignesNC>();
        TQueryInternal ecriture;
        ecriture.SQL().Add(QStringLiteral(
            "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = 'NC', DATE_MODIF = :dModif WHERE BULLETINID = :iBulletin "
            "AND PERIODE_NUM = :iPeriode AND MATIEREID = :iMatiere AND COALESCE(COTE, '') = COALESCE(:sLue, '')"));
        for (int k = 0; k < lot.size(); ++k) {
            TEleve *e = lot.at(k);
            const QString libelle = LibelleEleveOutilsModules(e);
            if (progression)
                progression(debut + k, n, libelle);
            annonces = k + 1;
            if (const auto it = directes.constFind(e); it != directes.constEnd()) {
                EcritLignesNC(*it, periode->PERIODENUM, e, ecriture);
                ++duLot.Traites;
                continue;
            }
            TBulletinEleve *b = nullptr;
            try {
                b = e->GetBulletin();
            } catch (const Exception &erreur) {
                // Nothing of his was written: the batch goes on.
                duLot.NonTraites << LigneNonTraite(libelle, erreur);
                continue;
            }
            AppliqueOutil(outil, b, periode, nc);
            ++duLot.Traites;
        }
        tx.Commit();
    } catch (const Exception &) {
        return false;
    }
    resultat.Traites += duLot.Traites;
    resultat.NonTraites << duLot.NonTraites;
    return true;
}

// Each pupil of the batch in his own transaction, from the rows as the
// rollback left them, so that the one who fails is named and the others
// are written. The pupils from `annonces` on are told to `progression`.
void TraiteLotParEleve(TOutilModules outil, const QList<TEleve *> &lot, int debut, int n,
                       const TModeleBulletinPeriode *periode, bool nc, const TEleve *garde,
                       const TProgressionOutils &progression, int annonces, TResultatOutilModules &resultat)
{
    LibereLot(lot, garde);
    PrechargeLot(lot);
    for (int k = 0; k < lot.size(); ++k) {
        TEleve *e = lot.at(k);
        if (progression && k >= annonces)
            progression(debut + k, n, LibelleEleveOutilsModules(e));
        try {
            TSaveTransaction tx;
            AppliqueOutil(outil, e->GetBulletin(), periode, nc);
            tx.Commit();
            ++resultat.Traites;
        } catch (const Exception &erreur) {
            resultat.NonTraites << LigneNonTraite(LibelleEleveOutilsModules(e), erreur);
        }
    }
}

} // namespace

QList<QPair<QString, TModeleBulletin *>> ModelesOutilsModules(TEcole *ecole)
{
    QList<QPair<QString, TModeleBulletin *>> liste;
    TClassesBulletins *definitions = ecole ? ecole->GetClassesBulletins() : nullptr;
    if (!definitions)
        return liste;
    definitions->ListeModelesNonModulaires(liste);
    QCollator tri(QLocale(QLocale::French, QLocale::Belgium));
    std::stable_sort(liste.begin(), liste.end(),
                     [&](const auto &a, const auto &b) { return tri.compare(a.first, b.first) < 0; });
    return liste;
}

QList<QPair<QString, TModeleBulletinPeriode *>> PeriodesOutilsModules(TModeleBulletin *modele)
{
    QList<QPair<QString, TModeleBulletinPeriode *>> liste;
    TModeleBulletinPeriodes *periodes = modele ? modele->GetPeriodes() : nullptr;
    if (!periodes)
        return liste;
    for (int i = 0; i < periodes->Count(); ++i)
        liste.append({periodes->GetItem(i)->LIBELLE, periodes->GetItem(i)});
    return liste;
}

QString LibelleDatesPeriode(const TModeleBulletinPeriode *periode)
{
    if (!periode)
        return {};
    return QStringLiteral("Du ") + DateLongueOutil(periode->DATE_DEBUT) + QStringLiteral(" au ") +
           DateLongueOutil(periode->DATE_FIN);
}

QList<TEleve *> ElevesOutilsModules(TEcole *ecole, const TModeleBulletin *modele)
{
    QList<TEleve *> eleves;
    TClassesBulletins *definitions = ecole && modele ? ecole->GetClassesBulletins() : nullptr;
    if (!definitions)
        return eleves;
    for (int i = 0; i < definitions->Count(); ++i) {
        const TClasseBulletin *d = definitions->GetItem(i);
        if (d->Modele == modele)
            ecole->GetElevesClasseGrille(eleves, d->CODEETUDE, d->CODEGRILLE, false);
    }
    return eleves;
}

QString PourcentageOutilsModules(int i, int n)
{
    if (n <= 1)
        return {};
    return QStringLiteral("%1 %").arg(qint64(i) * 100 / (n - 1));
}

QString LibelleEleveOutilsModules(const TEleve *eleve)
{
    if (!eleve)
        return {};
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
    return classe + QStringLiteral(" - ") + eleve->GetNomPrenom();
}

int CompteCotesEcrasees(const QList<TEleve *> &eleves, const TModeleBulletinPeriode *periode, bool nc,
                        TEleve *garde)
{
    if (!periode)
        return 0;
    int nombre = 0;
    for (int i = 0; i < eleves.size(); ++i) {
        if (i % kLotOutilsModules == 0)
            PrechargeLot(eleves.mid(i, kLotOutilsModules));
        TEleve *e = eleves.at(i);
        try {
            if (TBulletinEleve *b = e->GetBulletin())
                nombre += CotesEcraseesCarte(b, periode, nc);
        } catch (const Exception &) {
            // The run reports it.
        }
        if (e != garde)
            e->ReleaseBulletins();
    }
    return nombre;
}

TResultatOutilModules ExecuteOutilModules(TOutilModules outil, const QList<TEleve *> &eleves,
                                          const TModeleBulletinPeriode *periode, bool nc, TEleve *garde,
                                          const std::function<void(int, int, const QString &)> &progression)
{
    TResultatOutilModules resultat;
    if (!periode)
        return resultat;
    const int n = int(eleves.size());
    // A commit a batch rather than a card: the commit was most of a card's
    // cost. A failure costs the batch a second pass, pupil by pupil.
    for (int debut = 0; debut < n; debut += kLotOutilsModules) {
        const QList<TEleve *> lot = eleves.mid(debut, kLotOutilsModules);
        // The NC tool reads only the lines it fills.
        if (outil != TOutilModules::AjoutNC)
            PrechargeLot(lot);
        int annonces = 0;
        if (!TraiteLotEnsemble(outil, lot, debut, n, periode, nc, garde, progression, annonces, resultat))
            TraiteLotParEleve(outil, lot, debut, n, periode, nc, garde, progression, annonces, resultat);
        LibereLot(lot, garde);
    }
    return resultat;
}

QString MessageNonTraites(const TResultatOutilModules &resultat)
{
    if (resultat.NonTraites.isEmpty())
        return {};
    return QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être traités :") +
           QStringLiteral("\r\n\r\n") + resultat.NonTraites.join(QStringLiteral("\r\n"));
}

QString MessageConfirmationCotesEcrasees(int nombre)
{
    return QStringLiteral("%1 cote(s) encodée(s) dans cette période seront remplacée(s), faute d'évaluation "
                          "modulaire datée dans la période.\r\n\r\nConfirmez-vous la conversion ?")
        .arg(nombre);
}
