/*
 * Selects the meal rows of a period and turns them into grouped totals, reservation and class
 * lists, attendance grids and printable document trees. The catalogue gives the type of each row,
 * and most document functions then lay out a result built beforehand. Confirming and deleting
 * reservations change rows: they check the right first, work in a tracked transaction and put the
 * objects in memory back when it fails. Kitchen documents go through a factory that must be
 * installed beforehand; without it the caller gets a message to show.
 */
#include "meals/CommandeRepas.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "documents/DonneesRapport.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Built at the first call, so installing a factory during program start finds it ready. The
// reference lets SetFabriqueBorneCuisine replace the stored value.
TFabriqueBorneCuisine &CommandeRepasFabriqueBorne()
{
    static TFabriqueBorneCuisine fabrique;
    return fabrique;
}

// What a change of meal rows needs, checked before anything is written.
TDroitEcriture CommandeRepasDroit()
{
    return TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};
}

// The whole part of the value is the day and the fraction the time: 45000.75 becomes 45000.
TDateTime CommandeRepasJour(TDateTime d)
{
    return TDateTime(std::floor(d.Value()));
}

// Compares days, both ends included: a meal at 45001.8 lies in a period ending at 45001.1, since
// both floor to 45001.
bool CommandeRepasDansPeriode(const TRepasEleve &r, TDateTime debut, TDateTime fin)
{
    const double j = std::floor(r.DATE_REPAS.Value());
    return j >= std::floor(debut.Value()) && j <= std::floor(fin.Value());
}

// The label of a priced line: the tariff's label under tariff categories,
// else the type's, marked when a paid supplement raised the price.
QString CommandeRepasLibellePrix(const TTypeRepas *type, Currency prix)
{
    // FLG_TARIF chooses this branch, but GetLibelleTarif still adds a category under its own
    // conditions, REGL_TARIF among them.
    if (GlobalParams.FLG_TARIF)
        return TTypesRepas::GetLibelleTarif(type, prix);
    // A meal at 4.00 of a type priced 3.50 gets the mark; an equal or lower price keeps the plain
    // label.
    if (prix > type->MONTANT)
        return type->LIBELLE + QStringLiteral(" (Avec supplément payant)");
    return type->LIBELLE;
}

// Slot i of the result stands for slot i of the row. An empty slot and an identifier absent from
// the catalogue both give null.
TSupplementsRepas CommandeRepasSupplements(const TRepasEleve &r, const TTypesRepas &types)
{
    TSupplementsRepas s{};
    for (int i = 0; i < kSupplementsRepas; ++i)
        s[i] = r.TYPE_SUPPLEMENT[i] ? types.FindById(r.TYPE_SUPPLEMENT[i]) : nullptr;
    return s;
}

// A deleted row also leaves the year's cached meals, which the balances read.
void CommandeRepasRetireAnnee(TEcole &ecole, const TRepasEleves &repas, int id)
{
    // With no year's meals loaded there is no copy to remove.
    if (!ecole.RepasCharges)
        return;
    TRepasEleves *annee = ecole.GetRepasEleves();
    // When the caller works on the year's collection itself, its own deletion has already dealt
    // with the row.
    if (!annee || annee == &repas)
        return;
    if (TRepasEleve *copie = annee->FindById(id)) {
        // Taken out of the collection before it is freed, so the list keeps no pointer to a dead
        // object.
        annee->Remove(copie);
        delete copie;
    }
}

QString CommandeRepasPeriode(const TContexteDocumentsRepas &c)
{
    // The times are dropped before the test, so a period from morning to evening of one day reads
    // as a single date.
    if (std::floor(c.Debut.Value()) == std::floor(c.Fin.Value()))
        return QStringLiteral("Le ") + FormatDateFull(c.Debut);
    return QStringLiteral("Du ") + FormatDateFull(c.Debut) + QStringLiteral(" au ") + FormatDateFull(c.Fin);
}

// Each entry is a name, an equals sign and the text, the form the document nodes use for their
// values too.
QStringList CommandeRepasVariables(const TContexteDocumentsRepas &c)
{
    return {QStringLiteral("NomEcole=") + c.NomEcole, QStringLiteral("AnneeScolaire=") + c.AnneeScolaire,
            QStringLiteral("DateDocument=") + FormatDateLong(c.Maintenant) + QStringLiteral(" - ") +
                FormatTimeShort(c.Maintenant),
            QStringLiteral("DateDebut=") + FormatDateFull(c.Debut),
            QStringLiteral("DateFin=") + FormatDateFull(c.Fin),
            QStringLiteral("Periode=") + CommandeRepasPeriode(c)};
}

} // namespace

// ---------------------------------------------------------------- filter

const QStringList &GenresCommandeRepas()
{
    // The order is that of the TYPE_REPAS codes: kind g stands at index g - 1.
    static const QStringList genres = {
        QStringLiteral("Repas"),      QStringLiteral("Sandwich"),   QStringLiteral("Autre"),
        QStringLiteral("Boisson"),    QStringLiteral("Confiserie"), QStringLiteral("Patisserie"),
        QStringLiteral("Fruit"),      QStringLiteral("Produit laitier")};
    return genres;
}

TFiltreCommandeRepas TFiltreCommandeRepas::Tous(TDateTime debut, TDateTime fin, int restoId)
{
    TFiltreCommandeRepas f;
    f.Debut = debut;
    f.Fin = fin;
    f.RestoId = restoId;
    // Genres is indexed by the kind itself, so entry 0 stays unused and off.
    for (int g = 1; g <= 8; ++g)
        f.Genres[g] = true;
    return f;
}

// Gives back the type instead of a yes or no, so the caller needs no second lookup. Null means the
// row is out of scope.
const TTypeRepas *TFiltreCommandeRepas::EnPortee(const TRepasEleve &repas, const TTypesRepas &types) const
{
    if (!CommandeRepasDansPeriode(repas, Debut, Fin))
        return nullptr;
    // Restaurant 0 means no restriction; otherwise the row's BORNE_ID must match it.
    if (RestoId != 0 && repas.BORNE_ID != RestoId)
        return nullptr;
    const TTypeRepas *type = types.FindById(repas.REPAS_TYPE_ID);
    // A row whose type has left the catalogue is out. The range test must precede the read of
    // Genres, as TYPE_REPAS can hold up to 255.
    if (!type || type->TYPE_REPAS < 1 || type->TYPE_REPAS > 8 || !Genres[type->TYPE_REPAS])
        return nullptr;
    return type;
}

// The ticked kinds as texts: kinds 1 and 4 give "1" and "4".
QStringList TFiltreCommandeRepas::GenresCoches() const
{
    QStringList l;
    for (int g = 1; g <= 8; ++g)
        if (Genres[g])
            l << QString::number(g);
    return l;
}

QString MontantCommandeRepas(Currency montant)
{
    return FloatToStr(montant.ToDouble()) + QStringLiteral(" €");
}

// ---------------------------------------------------------------- meal groups

QString TitreGroupeCommandeRepas(TGroupeCommandeRepas groupe)
{
    // There is no default case, so a compiler can warn when a new group lacks a title.
    switch (groupe) {
    case TGroupeCommandeRepas::Comptabilises:
        return QStringLiteral("Repas comptabilisés");
    case TGroupeCommandeRepas::Internes:
        return QStringLiteral("Repas des élèves internes");
    case TGroupeCommandeRepas::GratuitsEleves:
        return QStringLiteral("Repas gratuits des élèves");
    case TGroupeCommandeRepas::Factures:
        return QStringLiteral("Repas facturés à un organisme");
    case TGroupeCommandeRepas::GratuitsPersonnel:
        return QStringLiteral("Repas gratuits du personnel");
    }
    return QString();
}

// The pointer leads into Groupes and holds while that list is unchanged. After
// ConstruitGroupesRepas the five groups are present, even those without lines.
const TGroupeLignesCommande *TGroupesCommandeRepas::Groupe(TGroupeCommandeRepas g) const
{
    for (const TGroupeLignesCommande &groupe : Groupes)
        if (groupe.Groupe == g)
            return &groupe;
    return nullptr;
}

// One pass over the rows fills the groups, a second orders them. Two meals of a type at 3.50 and
// one at 4.00 give two lines: quantity 2 with total 7.00, and quantity 1 with total 4.00.
TGroupesCommandeRepas ConstruitGroupesRepas(TEcole &ecole, const TRepasEleves &repas, const TTypesRepas &types,
                                            const TFiltreCommandeRepas &filtre)
{
    // Lines keyed by type and price (the free groups by type alone).
    using TCle = std::pair<int, std::int64_t>;
    // The group's enum value is the index here, so the values must stay within 0 to 4.
    std::array<std::map<TCle, TLigneGroupeCommande>, 5> lignes;
    TGroupesCommandeRepas res;
    for (const TBaseObject *o : repas.Items) {
        const auto &r = *static_cast<const TRepasEleve *>(o);
        const TTypeRepas *type = filtre.EnPortee(r, types);
        if (!type)
            continue;
        // The order of the tests decides: the billed flag wins even at zero cost, then any cost
        // makes the meal a counted one, whoever ate it. Free meals alone are split by person.
        TGroupeCommandeRepas g;
        if (r.FLG_FACTURER)
            g = TGroupeCommandeRepas::Factures;
        else if (!r.COUT.IsZero())
            g = TGroupeCommandeRepas::Comptabilises;
        else if (r.PERSONNEL_ID != 0)
            g = TGroupeCommandeRepas::GratuitsPersonnel;
        else {
            const TEleve *e = r.ELEVE_ID ? ecole.GetEleveById(r.ELEVE_ID) : nullptr;
            // A free meal whose pupil is not found still counts, among the free pupils' meals.
            g = e && e->FlgInterne ? TGroupeCommandeRepas::Internes : TGroupeCommandeRepas::GratuitsEleves;
        }
        const bool avecPrix = g == TGroupeCommandeRepas::Comptabilises || g == TGroupeCommandeRepas::Factures;
        // The raw amount is an integer, so equal prices meet exactly. The free groups use 0, which
        // leaves one line for each type.
        const TCle cle{type->Id, avecPrix ? r.COUT.Raw() : 0};
        // An existing line is left as it is; nouveau tells whether the label and price still have
        // to be set.
        auto [it, nouveau] = lignes[int(g)].try_emplace(cle);
        TLigneGroupeCommande &l = it->second;
        if (nouveau) {
            l.Type = type;
            l.Prix = avecPrix ? r.COUT : Currency();
            l.Libelle = avecPrix ? CommandeRepasLibellePrix(type, r.COUT) : type->LIBELLE;
        }
        ++l.Quantite;
        if (avecPrix)
            l.Total += r.COUT;
        // The two totals are summed from the rows themselves, so they cover the lines of their
        // group.
        if (g == TGroupeCommandeRepas::Comptabilises)
            res.TotalComptabilises += r.COUT;
        else if (g == TGroupeCommandeRepas::Factures)
            res.TotalFactures += r.COUT;
    }
    // The grid sorts its first column: the groups by title, the lines by label.
    const TGroupeCommandeRepas ordre[] = {TGroupeCommandeRepas::Comptabilises, TGroupeCommandeRepas::Internes,
                                          TGroupeCommandeRepas::Factures, TGroupeCommandeRepas::GratuitsEleves,
                                          TGroupeCommandeRepas::GratuitsPersonnel};
    // Groups without lines are returned too; the document skips them later.
    for (TGroupeCommandeRepas g : ordre) {
        TGroupeLignesCommande groupe;
        groupe.Groupe = g;
        groupe.Titre = TitreGroupeCommandeRepas(g);
        for (auto &[cle, l] : lignes[int(g)])
            groupe.Lignes << l;
        // The map yields lines by type identifier, then price. The stable sort keeps that order
        // where label and price are both equal.
        std::stable_sort(groupe.Lignes.begin(), groupe.Lignes.end(),
                         [](const TLigneGroupeCommande &a, const TLigneGroupeCommande &b) {
                             const int c = QString::localeAwareCompare(a.Libelle, b.Libelle);
                             // The price separates lines with the same label, which happens when
                             // no category or supplement mark was added.
                             return c != 0 ? c < 0 : a.Prix < b.Prix;
                         });
        res.Groupes << groupe;
    }
    return res;
}

// ---------------------------------------------------------------- absence text

QString TexteAbsenceJour(const TJourAbsence *jour, int totPeriodes, int finMatin, int debutApresMidi)
{
    // The empty text also means present: the reservation list derives its absent mark from it.
    if (!jour || totPeriodes <= 0)
        return QString();
    // The day may hold fewer periods than the school's setting, and the periods read below must
    // not pass its count.
    totPeriodes = std::min(totPeriodes, jour->Count());
    // Set of a period: 0 none, 1-3 absent (valid, invalid, no justification), 4-6 late.
    auto ensemble = [jour](int p) {
        const THeureAbsence *h = jour->GetItem(p);
        if (!h || (h->Type != kAbsent && h->Type != kRetard))
            return 0;
        // A valid justification keeps the base, an invalid one adds 1 and none adds 2: late with
        // an invalid one gives 5.
        const int base = h->Type == kAbsent ? 1 : 4;
        if (h->Justificatif && h->Justificatif->IsValide())
            return base;
        return base + (h->Justificatif ? 1 : 2);
    };
    // One absence set holds every period of [de, a].
    auto absentPartout = [&](int de, int a) {
        // A half day without periods is not a full absence, and no period past its end is read.
        if (de > a)
            return false;
        const int premier = ensemble(de);
        // Late periods never make a whole half day. Differing sets do not either: 1, 1, 2 over
        // three morning periods gives "1re, 2e, 3e heure".
        if (premier < 1 || premier > 3)
            return false;
        for (int p = de + 1; p <= a; ++p)
            if (ensemble(p) != premier)
                return false;
        return true;
    };
    // Tested before the halves, which would otherwise read "Matin, Après midi".
    if (absentPartout(1, totPeriodes))
        return QStringLiteral("Journée");
    bool heures = false;
    // Gives the name of the half day when it is missed whole, else the periods with an absence or
    // a late arrival. The flag heures records that single periods were named.
    auto partie = [&](int de, int a, const QString &entiere) {
        if (absentPartout(de, a))
            return entiere;
        QStringList l;
        for (int p = de; p <= a; ++p)
            if (ensemble(p) != 0)
                l << (p == 1 ? QStringLiteral("1re") : QString::number(p) + QStringLiteral("e"));
        if (!l.isEmpty())
            heures = true;
        return l.join(QStringLiteral(", "));
    };
    // With eight periods, the morning ending at 4 and the afternoon starting at 5, an absence of
    // one set over 1 to 4 and a late arrival at 6 give "Matin, 6e heure".
    const QString matin = partie(1, std::min(finMatin, totPeriodes), QStringLiteral("Matin"));
    const QString apresMidi = partie(std::max(debutApresMidi, 1), totPeriodes, QStringLiteral("Après midi"));
    QString texte = matin;
    if (!apresMidi.isEmpty())
        texte += (texte.isEmpty() ? QString() : QStringLiteral(", ")) + apresMidi;
    // Added once at the end, after both halves, and left out when the text names half days alone.
    if (heures)
        texte += QStringLiteral(" heure");
    return texte;
}

// ---------------------------------------------------------------- reservations

int TListeReservationsRepas::Count() const
{
    // ConstruitListeReservations fills either the flat list or the entries, so the sum serves both
    // forms.
    int n = int(Lignes.size());
    for (const TEntreeReservationsRepas &e : Entrees)
        n += int(e.Lignes.size());
    return n;
}

// Works in two passes: the first picks the rows and gathers their pupils, the second makes the
// lines. The absences are loaded between them because the lines read them pupil by pupil.
TListeReservationsRepas ConstruitListeReservations(TEcole &ecole, const TRepasEleves &repas,
                                                   const TTypesRepas &types, TDateTime debut, TDateTime fin,
                                                   const TOptionsReservationsRepas &options)
{
    TListeReservationsRepas res;
    // The rows taken, with their person.
    struct TPris
    {
        TRepasEleve *r;
        TEleve *e;
        TPersonnel *p;
    };
    QList<TPris> pris;
    QList<TEleve *> eleves;
    QSet<int> vus;
    TPersonnels *personnels = nullptr;
    for (TBaseObject *o : repas.Items) {
        auto *r = static_cast<TRepasEleve *>(o);
        if (!CommandeRepasDansPeriode(*r, debut, fin) || !r->FLG_RESERVATION)
            continue;
        // Meals already taken are listed when all are asked for, otherwise passed over.
        if (r->FLG_REPAS_PRIS && !options.Toutes)
            continue;
        TEleve *e = r->ELEVE_ID ? ecole.GetEleveById(r->ELEVE_ID) : nullptr;
        TPersonnel *p = nullptr;
        // A row without a known pupil is tried as a staff meal, which needs a staff identifier and
        // the staff option.
        if (!e) {
            if (r->PERSONNEL_ID == 0 || !options.Personnel)
                continue;
            // The staff is fetched at the first row that needs it, so a list of pupils alone does
            // not ask for it.
            if (!personnels)
                personnels = ecole.GetPersonnels();
            p = personnels ? personnels->GetById(r->PERSONNEL_ID) : nullptr;
            // A row kept without a pupil therefore has a staff member, which the line builder
            // relies on.
            if (!p)
                continue;
        } else {
            const bool fondamental = e->IsFondamental();
            if ((fondamental && !options.Fondamental) || (!fondamental && !options.Secondaire))
                continue;
            // A pupil with several meals enters the preload once, while the rows are all kept.
            if (!vus.contains(e->ELEVE_ID)) {
                vus.insert(e->ELEVE_ID);
                eleves << e;
            }
        }
        pris << TPris{r, e, p};
    }
    // The absence registers of the listed pupils, read in one statement.
    if (!eleves.isEmpty())
        PrechargeAbsences(eleves, debut, fin);

    TPersonnelsTypes *typesPersonnel = nullptr;
    auto ligne = [&](const TPris &t) {
        TLigneReservationRepas l;
        l.Repas = t.r;
        l.Eleve = t.e;
        if (t.e) {
            l.Nom = t.e->GetNomPrenom();
            l.Classe = t.e->Classe ? t.e->Classe->GetLibelle() : QString();
            // A meal already taken shows no absence, so the register is not consulted for it.
            if (!t.r->FLG_REPAS_PRIS) {
                TAbsences *a = t.e->GetAbsences();
                // The day is asked for without its time, as DATE_REPAS may carry one.
                l.Absence = a ? TexteAbsenceJour(a->GetDay(CommandeRepasJour(t.r->DATE_REPAS)),
                                                 GlobalParams.TOTPERIODE, GlobalParams.ABS_AM_FIN,
                                                 GlobalParams.ABS_PM_DEB)
                              : QString();
                l.Absent = !l.Absence.isEmpty();
            }
        } else {
            l.Nom = t.p->Nom + QLatin1Char(' ') + t.p->Prenom;
            // Shared with the grouping below: whichever needs the staff types first fetches them.
            if (!typesPersonnel)
                typesPersonnel = ecole.GetPersonnelsTypes();
            const TPersonnelType *pt = typesPersonnel ? typesPersonnel->FindById(t.p->TypePersonnel) : nullptr;
            l.Classe = pt ? pt->LIBELLE : QString();
        }
        l.Pris = options.Toutes && t.r->FLG_REPAS_PRIS;
        l.TypeRepas = types.GetLibelle(t.r->REPAS_TYPE_ID);
        l.Date = FormatDayMonth(t.r->DATE_REPAS);
        return l;
    };
    auto parNom = [](const TLigneReservationRepas &a, const TLigneReservationRepas &b) {
        const int c = QString::localeAwareCompare(a.Nom, b.Nom);
        // The meals of one person follow by date; the stable sorts keep the collection's order for
        // equal dates.
        return c != 0 ? c < 0 : a.Repas->DATE_REPAS < b.Repas->DATE_REPAS;
    };

    if (!options.ParClasse) {
        for (const TPris &t : pris)
            res.Lignes << ligne(t);
        std::stable_sort(res.Lignes.begin(), res.Lignes.end(), parNom);
        return res;
    }
    // Classes in the year's order, then the staff types in theirs.
    QHash<const TClasse *, int> indexClasse;
    // Each class gets an entry before any line is placed, and the map remembers its position. This
    // fixes the order whatever the order of the rows.
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *c = ecole.GetClasse(i);
        indexClasse.insert(c, int(res.Entrees.size()));
        res.Entrees << TEntreeReservationsRepas{c->GetLibelle(), {}};
    }
    QHash<int, int> indexType;
    if (options.Personnel) {
        if (!typesPersonnel)
            typesPersonnel = ecole.GetPersonnelsTypes();
        // The null test is part of the loop condition, so missing staff types simply give no
        // entries.
        for (int i = 0; typesPersonnel && i < typesPersonnel->Count(); ++i) {
            indexType.insert(typesPersonnel->GetItem(i)->Id, int(res.Entrees.size()));
            res.Entrees << TEntreeReservationsRepas{typesPersonnel->GetItem(i)->LIBELLE, {}};
        }
    }
    for (const TPris &t : pris) {
        int at = -1;
        if (t.e)
            at = indexClasse.value(t.e->Classe, -1);
        else
            at = indexType.value(t.p->TypePersonnel, -1);
        // A pupil without a class of the year, or a staff member of an unlisted type, has no
        // entry. The grouped list can thus hold fewer rows than the flat one.
        if (at < 0)
            continue;
        res.Entrees[at].Lignes << ligne(t);
    }
    // Empty entries go after all rows are placed; dropping them sooner would shift the positions
    // kept in the maps.
    QList<TEntreeReservationsRepas> gardees;
    for (TEntreeReservationsRepas &e : res.Entrees)
        if (!e.Lignes.isEmpty()) {
            std::stable_sort(e.Lignes.begin(), e.Lignes.end(), parNom);
            gardees << e;
        }
    res.Entrees = gardees;
    return res;
}

// Marks the given reservations as taken and saves them together. A false result means that none
// was confirmed and that flags and times are back at their former values.
bool ValideReservationsRepas(TEcole &, TRepasEleves &repas, const QList<TRepasEleve *> &lignes)
{
    struct TAvant
    {
        TRepasEleve *r;
        bool pris;
        TDateTime quand;
    };
    // Declared outside the try block, so the handler can still read the former values.
    QList<TAvant> avant;
    try {
        // A missing right raises here, before the transaction starts and before any row is
        // touched.
        ExigeDroit(CommandeRepasDroit());
        TSaveTransaction tx;
        tx.Track(repas);
        // Read once, so the rows confirmed together carry the same time.
        const TDateTime maintenant = Clock::Now();
        for (qsizetype i = lignes.size() - 1; i >= 0; --i) {
            TRepasEleve *r = lignes[i];
            // Looks up the address without reading the object, so a row no longer in the
            // collection is passed over.
            if (!repas.Items.contains(r))
                continue;
            // Taken before the two fields are overwritten; a failure at any later point can then
            // undo this row.
            avant << TAvant{r, r->FLG_REPAS_PRIS, r->DATE_REPAS_PRIS};
            r->FLG_REPAS_PRIS = true;
            r->DATE_REPAS_PRIS = maintenant;
            // A row already waiting for another kind of write keeps its state.
            if (r->State == osNoChange)
                r->State = osModified;
        }
        WithDistributorErrors([&] {
            // A false result becomes an exception, so that one handler deals with refused saves
            // and raised errors alike.
            if (!repas.Save())
                throw EDistributor(QStringLiteral("Les repas n'ont pas pu être validés."));
        });
        tx.Commit();
    } catch (const Exception &e) {
        // The transaction object is gone by now, as it was local to the try block. What is left to
        // restore is the rows' fields in memory.
        for (const TAvant &a : avant) {
            a.r->FLG_REPAS_PRIS = a.pris;
            a.r->DATE_REPAS_PRIS = a.quand;
        }
        // An abort is a silent stop: the result is still false, but no message appears.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    return true;
}

bool SupprimeReservationsRepas(TEcole &ecole, TRepasEleves &repas, const QList<TRepasEleve *> &lignes,
                               TEchangeRepasLmv *plateforme)
{
    // Full copies, taken because the rows are needed after their deletion to tell the online
    // platform which reservations went.
    QList<TRepasEleve> copies;
    QList<int> ids;
    try {
        ExigeDroit(CommandeRepasDroit());
        // The log rows and the deletions land together.
        TSaveTransaction tx;
        tx.Track(repas);
        WithDistributorErrors([&] {
            for (qsizetype i = lignes.size() - 1; i >= 0; --i) {
                TRepasEleve *r = lignes[i];
                if (!repas.Items.contains(r))
                    continue;
                // Logged while the row is still whole, before Delete hands it to the collection's
                // deleted list.
                ecole.GetRepasSupprimer()->LogDeletion(*r, ecole.CodeUtilisateur, Clock::Now(),
                                                       GetComputerNameStr(), 0);
                copies << *r;
                ids << r->Id;
                repas.Delete(r);
            }
            if (!repas.Save())
                throw EDistributor(QStringLiteral("Les réservations n'ont pas pu être supprimées."));
        });
        tx.Commit();
    } catch (const Exception &e) {
        // The rollback gave the rows back: so does the collection.
        for (TBaseObject *o : QList<TBaseObject *>(repas.Deleted)) {
            auto *r = static_cast<TRepasEleve *>(o);
            // Rows that were waiting for deletion before this call stay there; the list ids names
            // the ones of this call.
            if (!ids.contains(r->Id))
                continue;
            repas.Deleted.removeOne(o);
            if (!repas.Items.contains(o))
                repas.Items.append(o);
            // Back among the items, the row must no longer count as deleted, or a later Save would
            // take it up again.
            r->State = osNoChange;
        }
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    // Done after the commit, so a failed deletion leaves the year's meals alone, and before the
    // balances are sent, since they read those meals.
    for (int id : ids)
        CommandeRepasRetireAnnee(ecole, repas, id);
    // Without a platform the work ends here, and the deletion has succeeded.
    if (!plateforme)
        return true;
    QList<int> soldes;
    for (const TRepasEleve &r : copies) {
        TEleve *e = r.ELEVE_ID ? ecole.GetEleveById(r.ELEVE_ID) : nullptr;
        // Staff meals have no pupil and are not sent, nor are those of pupils the platform does
        // not handle.
        if (!e || !plateforme->PorteEnvoi(e))
            continue;
        plateforme->DeleteOnlineReservation(r);
        if (!soldes.contains(e->ELEVE_ID))
            soldes << e->ELEVE_ID;
    }
    // Sent once for each pupil, after the online deletions: three deleted meals of one pupil give
    // three removals and a single balance.
    for (int id : soldes)
        plateforme->SendMealBalance(ecole.GetEleveById(id));
    return true;
}

// ---------------------------------------------------------------- class list

QList<TEntreeClasseRepas> ConstruitListeClassesRepas(TEcole &ecole, const TRepasEleves &repas,
                                                     const TTypesRepas &types, TDateTime debut, TDateTime fin)
{
    QList<TEntreeClasseRepas> classes;
    // Maps a class to its place in the list, so a row finds its entry without a search.
    QHash<const TClasse *, int> index;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *c = ecole.GetClasse(i);
        index.insert(c, int(classes.size()));
        classes << TEntreeClasseRepas{c->GetLibelle(), {}};
    }
    for (const TBaseObject *o : repas.Items) {
        const auto &r = *static_cast<const TRepasEleve *>(o);
        // Staff meals are left out, and reservations already taken stay in, as that flag is not
        // tested.
        if (!r.FLG_RESERVATION || !CommandeRepasDansPeriode(r, debut, fin) || r.ELEVE_ID == 0)
            continue;
        TEleve *e = ecole.GetEleveById(r.ELEVE_ID);
        if (!e)
            continue;
        const int at = index.value(e->Classe, -1);
        // A pupil whose class is not among the year's classes has no entry and is left out.
        if (at < 0)
            continue;
        // The blank between type and supplements would trail when there are none; trimming turns
        // "Sandwich " into "Sandwich".
        const QString repasTexte =
            QString(types.GetLibelle(r.REPAS_TYPE_ID) + QLatin1Char(' ') +
                    TRepasEleves::GetLibellesSupplements(CommandeRepasSupplements(r, types)))
                .trimmed();
        classes[at].Repas.append({e->GetNomPrenom(), repasTexte});
    }
    // Removed last, because the positions in the map hold only while the list keeps its length.
    classes.removeIf([](const TEntreeClasseRepas &c) { return c.Repas.isEmpty(); });
    return classes;
}

// ---------------------------------------------------------------- documents

const QStringList &DocumentsCommandeRepas()
{
    // The positions line up with the indexes ModeleDocumentCuisine switches on: "modèle 1" stands
    // at 2 and "modèle 4" at 9. Inserting a title in the middle would shift the later ones.
    static const QStringList titres = {
        QStringLiteral("Document liste des repas consommés"),
        QStringLiteral("Document de présence pour les élèves internes"),
        QStringLiteral("Document des réservation pour la cuisine modèle 1"),
        QStringLiteral("Document des réservation pour la cuisine modèle 2"),
        QStringLiteral("Document des réservation pour la cuisine modèle 3"),
        QStringLiteral("Fiche de préparation du jour numérotée par type de repas"),
        QStringLiteral("Fiche de préparation du jour numérotée par ordre de réservation"),
        QStringLiteral("Liste de présence par service et par repas au fondamental"),
        QStringLiteral("Document des repas par classe"),
        QStringLiteral("Document des réservation pour la cuisine modèle 4"),
        QStringLiteral("Document des réservation pour la cuisine modèle 5")};
    return titres;
}

TDocumentCompte DocumentListeRepasConsommes(const TGroupesCommandeRepas &groupes,
                                            const TContexteDocumentsRepas &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Liste des repas");
    d.Modele = QStringLiteral("DocCommande");
    for (const TGroupeLignesCommande &g : groupes.Groupes) {
        // The groups arrive complete, so those without lines are left out of the print here.
        if (g.Lignes.isEmpty())
            continue;
        const bool avecPrix =
            g.Groupe == TGroupeCommandeRepas::Comptabilises || g.Groupe == TGroupeCommandeRepas::Factures;
        // The free groups have no total of their own and print zero, as do the price and amount of
        // their lines.
        const Currency total = g.Groupe == TGroupeCommandeRepas::Comptabilises ? groupes.TotalComptabilises
                               : g.Groupe == TGroupeCommandeRepas::Factures    ? groupes.TotalFactures
                                                                               : Currency();
        // The top nodes share one name; the group's title travels in the LIBELLE value.
        TNoeudDocumentCompte &n = d.AjouteEleve(QStringLiteral("Liste des repas"));
        n.Valeurs << QStringLiteral("LIBELLE=") + g.Titre << QStringLiteral("TOTAL=") + MontantCommandeRepas(total);
        for (const TLigneGroupeCommande &l : g.Lignes) {
            TNoeudDocumentCompte &ligne = n.Ajoute(l.Libelle);
            ligne.Valeurs << QStringLiteral("LibelleRepas=") + l.Libelle
                          << QStringLiteral("PU=") + MontantCommandeRepas(avecPrix ? l.Prix : Currency())
                          << QStringLiteral("Quantite=") + QString::number(l.Quantite)
                          << QStringLiteral("Montant=") + MontantCommandeRepas(avecPrix ? l.Total : Currency());
        }
    }
    d.Variables = CommandeRepasVariables(contexte);
    if (!contexte.Restaurant.isEmpty())
        d.Variables << QStringLiteral("Restaurant=") + contexte.Restaurant;
    // Checked once the groups are in: a document without nodes carries a message.
    if (d.Vide())
        d.Message = QStringLiteral("Aucune information à imprimer.");
    return d;
}

namespace {

// The result follows the catalogue's order and fixes the order of the meal columns.
QList<const TTypeRepas *> CommandeRepasTypesInternes(const TTypesRepas &types)
{
    QList<const TTypeRepas *> l;
    for (int i = 0; i < types.Count(); ++i)
        if (types.GetItem(i)->FLG_INTERNE)
            l << types.GetItem(i);
    return l;
}

// Titles and widths grow together, one width for each title. Two fixed columns come first, so the
// meal columns start at index 2.
TGrillePresencesInternes CommandeRepasGrilleVide(const QList<const TTypeRepas *> &internes)
{
    TGrillePresencesInternes g;
    g.Titres << QStringLiteral("Nom et prénom de l'élève") << QStringLiteral("Classe");
    g.Largeurs << 200 << 130;
    for (const TTypeRepas *t : internes) {
        g.Titres << t->LIBELLE;
        g.Largeurs << 100;
    }
    return g;
}

} // namespace

TGrillePresencesInternes GrillePresencesInternes(TEcole &ecole, const TRepasEleves &repas,
                                                 const TTypesRepas &types, TDateTime jour)
{
    // The grid gets one row for each boarder with a meal that day, in the order the meals are met.
    // TableauPresencesInternes also lists boarders without one.
    const QList<const TTypeRepas *> internes = CommandeRepasTypesInternes(types);
    TGrillePresencesInternes g = CommandeRepasGrilleVide(internes);
    QHash<int, int> lignes;
    for (const TBaseObject *o : repas.Items) {
        const auto &r = *static_cast<const TRepasEleve *>(o);
        if (!CommandeRepasDansPeriode(r, jour, jour) || r.ELEVE_ID == 0)
            continue;
        TEleve *e = ecole.GetEleveById(r.ELEVE_ID);
        if (!e || !e->FlgInterne)
            continue;
        auto it = lignes.find(e->ELEVE_ID);
        if (it == lignes.end()) {
            // As wide as the titles and filled with empty texts, so any column found later can be
            // marked directly.
            QStringList l(g.Titres.size());
            l[0] = e->GetNomPrenom();
            l[1] = e->Classe ? e->Classe->GetLibelle() : QString();
            // The size before the append is the index of the row about to be added.
            it = lignes.insert(e->ELEVE_ID, int(g.Lignes.size()));
            g.Lignes << l;
        }
        // The search by label starts at 2, so a type called "Classe" cannot hit the fixed column.
        // A type without a column gives -1: the boarder's row stays and gets no mark for it.
        const int colonne = int(g.Titres.indexOf(types.GetLibelle(r.REPAS_TYPE_ID), 2));
        if (colonne >= 2)
            g.Lignes[*it][colonne] = QStringLiteral("X");
    }
    return g;
}

TDocumentCompte DocumentPresencesInternes(const TGrillePresencesInternes &grille, TDateTime jour,
                                          const TContexteDocumentsRepas &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Présence aux repas du ") + FormatDateFull(jour);
    d.Modele = QStringLiteral("PresenceRepas");
    for (const QStringList &l : grille.Lignes) {
        TNoeudDocumentCompte &n = d.AjouteEleve(l.value(0));
        // The values are named by column: C0 is the name, C1 the class, and C2 onward the meals.
        for (int c = 0; c < l.size(); ++c)
            n.Valeurs << QStringLiteral("C%1=").arg(c) + l[c];
    }
    d.Variables << QStringLiteral("NomEcole=") + contexte.NomEcole
                << QStringLiteral("AnneeScolaire=") + contexte.AnneeScolaire
                << QStringLiteral("NomRapport=") + d.NomRapport;
    return d;
}

TGrillePresencesInternes TableauPresencesInternes(TEcole &ecole, const TRepasEleves &repas,
                                                  const TTypesRepas &types, TDateTime jour)
{
    const QList<const TTypeRepas *> internes = CommandeRepasTypesInternes(types);
    TGrillePresencesInternes g = CommandeRepasGrilleVide(internes);
    // Collected first, so the meal rows are read once and each boarder is then answered from the
    // set.
    QHash<int, QSet<int>> typesDuJour; // pupil -> meal types that day
    for (const TBaseObject *o : repas.Items) {
        const auto &r = *static_cast<const TRepasEleve *>(o);
        if (r.ELEVE_ID != 0 && CommandeRepasDansPeriode(r, jour, jour))
            typesDuJour[r.ELEVE_ID].insert(r.REPAS_TYPE_ID);
    }
    // Follows the classes and their pupils rather than the meals, so the order is the school's.
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *c = ecole.GetClasse(i);
        for (int j = 0; j < c->NbEleves(); ++j) {
            TEleve *e = c->GetEleve(j);
            if (!e || !e->FlgInterne)
                continue;
            QStringList l{e->GetNomPrenom(), c->GetLibelle()};
            // A pupil without a meal gets an empty set, and the row then has no mark.
            const QSet<int> pris = typesDuJour.value(e->ELEVE_ID);
            // Matched by identifier, unlike the search by label in GrillePresencesInternes, so two
            // types with one label keep separate marks.
            for (const TTypeRepas *t : internes)
                l << (pris.contains(t->Id) ? QStringLiteral("X") : QString());
            g.Lignes << l;
        }
    }
    return g;
}

// Gives the path of the written workbook. An empty result means failure, with erreur available for
// the reason.
QString ExportePresencesInternes(const TGrillePresencesInternes &tableau, QString &erreur)
{
    const QString chemin = NouveauFichierExport(QStringLiteral("xlsx"));
    if (chemin.isEmpty()) {
        erreur = QStringLiteral("Le dossier des exportations n'est pas accessible.");
        return QString();
    }
    if (!EcritClasseurXlsx(chemin, tableau.Titres, tableau.Lignes, erreur))
        return QString();
    return chemin;
}

TDocumentCompte DocumentRefectoire(TEcole &ecole, const TTypesRepas &types, TDateTime jour,
                                   const TContexteDocumentsRepas &contexte)
{
    TDocumentCompte d;
    d.Modele = QStringLiteral("ListeEleveRefectoire");
    d.NomRapport = QStringLiteral("Liste des repas réservés au ") + FormatDateLong(jour);
    // Builds its own list of the day's meals from the school year, so no meal collection is passed
    // in.
    TRepasDateDuJour repas(ecole.AnneeScolaire, CommandeRepasJour(jour), ecole.AnneePassee);
    QStringList ids;
    repas.ListEleves(ids);
    TEleveLines eleves;
    for (const QString &id : ids) {
        TEleve *e = ecole.GetEleveById(id.toInt());
        // Unknown identifiers and pupils outside the fondamental are dropped here, so the service
        // lists below contain neither.
        if (e && e->IsFondamental())
            eleves.append({id, e});
    }
    QStringList services;
    ecole.GetServicesRepasEleves(eleves, services);
    // Compared as numbers, since as texts "10" would come before "2".
    std::sort(services.begin(), services.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    TRepasServices *catalogue = ecole.GetRepasServices();
    for (const QString &s : services) {
        const int numero = s.toInt();
        QString nom;
        // Service 0 gathers the pupils without a service. A number absent from the catalogue, or a
        // catalogue that is null, still gives a name such as "Service 3".
        if (numero == 0)
            nom = QStringLiteral("Service non défini");
        else if (const TRepasService *service = catalogue ? catalogue->FindByNumero(numero) : nullptr)
            nom = service->LIBELLE;
        else
            nom = QStringLiteral("Service ") + s;
        TEleveLines duService;
        ecole.GetElevesServiceRepas(eleves, numero, duService);
        QStringList idsService;
        for (const auto &l : duService)
            idsService << l.first;
        QStringList typesService;
        repas.ListTypesOfEleves(idsService, typesService);
        // Stays null until a meal type has pupils, so a service with nothing to list gets no node.
        TNoeudDocumentCompte *noeudService = nullptr;
        for (const QString &typeId : typesService) {
            const TTypeRepas *type = types.FindById(typeId.toInt());
            if (!type)
                continue;
            TEleveLines avecType;
            repas.ListElevesOfType(duService, type->Id, avecType);
            // A type without pupils in this service gets no heading.
            if (avecType.isEmpty())
                continue;
            if (!noeudService) {
                noeudService = &d.AjouteEleve(nom);
                noeudService->Valeurs << QStringLiteral("NomService=") + nom;
            }
            TNoeudDocumentCompte &noeudRepas = noeudService->Ajoute(type->LIBELLE);
            noeudRepas.Valeurs << QStringLiteral("NomRepas=") + type->LIBELLE;
            for (const auto &l : avecType) {
                TEleve *e = l.second;
                TNoeudDocumentCompte &n = noeudRepas.Ajoute(e->GetNomPrenom());
                n.Valeurs << QStringLiteral("Classe=") + (e->Classe ? e->Classe->GetLibelle() : QString())
                          << QStringLiteral("Nom=") + e->NOM.toUpper() << QStringLiteral("Prenom=") + e->PRENOM;
            }
        }
    }
    d.Variables << QStringLiteral("NomEcole=") + GlobalParams.NOM_OFFIC
                << QStringLiteral("AnneeScolaire=") + contexte.AnneeScolaire
                << QStringLiteral("SousTitre=") + FormatDateFull(jour);
    // Tested after the services are laid out, when a document without nodes means there was
    // nothing to list.
    if (d.Vide()) {
        d.Message = QStringLiteral("Aucune information à imprimer pour cette période");
        d.MessageSimple = true;
    }
    return d;
}

TDocumentCompte DocumentRepasParClasse(const QList<TEntreeClasseRepas> &classes,
                                       const TContexteDocumentsRepas &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Récapitulatif repas");
    d.Modele = QStringLiteral("DocCommandeClasse");
    for (const TEntreeClasseRepas &c : classes) {
        // ConstruitListeClassesRepas already drops empty classes; the test also covers a list put
        // together otherwise.
        if (c.Repas.isEmpty())
            continue;
        TNoeudDocumentCompte &n = d.AjouteEleve(c.Classe);
        n.Valeurs << QStringLiteral("Classe=") + c.Classe;
        // One node for each meal, so a pupil with two reservations appears twice under the class.
        for (const auto &[nom, repasTexte] : c.Repas) {
            TNoeudDocumentCompte &l = n.Ajoute(nom);
            l.Valeurs << QStringLiteral("LibelleRepas=") + repasTexte << QStringLiteral("Nom=") + nom;
        }
    }
    d.Variables = CommandeRepasVariables(contexte);
    return d;
}

// ---------------------------------------------------------------- kitchen documents

const QString kDocumentBornesIndisponible =
    QStringLiteral("Ce document sera disponible avec le module des bornes de repas.");

// A later call replaces the earlier factory, and an empty one makes BorneCuisineInstallee answer
// false again.
void SetFabriqueBorneCuisine(TFabriqueBorneCuisine fabrique)
{
    CommandeRepasFabriqueBorne() = std::move(fabrique);
}

bool BorneCuisineInstallee()
{
    return bool(CommandeRepasFabriqueBorne());
}

// Turns a position in the document list into the model number given to the kitchen module:
// position 4 gives 6. Zero marks a document that does not come from it, such as the class list at
// 8.
int ModeleDocumentCuisine(int index)
{
    switch (index) {
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 6;
    case 5:
        return 7;
    case 6:
        return 8;
    case 9:
        return 9;
    case 10:
        return 10;
    default:
        return 0;
    }
}

// Gives the text to show to the user. An empty one has three meanings: the document was sent to
// print, the user gave up the choice of service, or the index is not a kitchen document.
QString ImprimeDocumentCuisine(TEcole &ecole, int index, TDateTime jour,
                               const std::function<std::optional<int>(const QStringList &)> &choisitService)
{
    const int modele = ModeleDocumentCuisine(index);
    if (modele == 0)
        return QString();
    // Tested before the service is asked for, so the user does not choose in vain.
    if (!BorneCuisineInstallee())
        return kDocumentBornesIndisponible;
    QStringList services;
    ecole.GetListeServicesRepas(services);
    // Remains 0 when the school has no services, and the user is then not asked.
    int service = 0;
    if (!services.isEmpty()) {
        // A missing choice function counts as giving up, just like a choice without a value.
        const std::optional<int> choix = choisitService ? choisitService(services) : std::nullopt;
        if (!choix)
            return QString();
        service = *choix;
    }
    // The first pair of brackets fetches the stored factory, the second calls it. It may still
    // give null, which is reported like a missing module.
    std::unique_ptr<TBorneCuisineRepas> borne = CommandeRepasFabriqueBorne()();
    if (!borne)
        return kDocumentBornesIndisponible;
    borne->Prepare();
    const TDateTime jourSeul = CommandeRepasJour(jour);
    // Model 10 prints straight from service and day and returns before the loading step of the
    // other models.
    if (modele == 10) {
        borne->PrintDayOrderTimes(service, jourSeul);
        return QString();
    }
    // The printing calls below take no day or service, so the orders must be loaded first.
    borne->LoadDayOrders(modele, ecole.GetNbServicesRepas(), service, jourSeul);
    // Models 7 and 8 are the preparation sheets: true numbers them by meal type, false by order of
    // reservation.
    if (modele == 7 || modele == 8)
        borne->PrintPreparationSheet(modele == 7);
    else
        borne->PrintDayOrder();
    return QString();
}
