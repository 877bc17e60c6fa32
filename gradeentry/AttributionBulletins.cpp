/*
 * Gives classes their report-card definitions and carries the effect down to the pupils' cards. A
 * state object holds its own school, with models and definitions, and three queues: definitions to
 * fill with cards, to save after a change of periods, and to replace. The ticking and period
 * functions check the input, change objects in memory and fill the queues. TermineAttribution then
 * runs the one route chosen, between fetching the platform's grades and sending the result back.
 * The writing functions ask for the settings right first, and a queue is emptied once its save has
 * gone through.
 */
#include "gradeentry/AttributionBulletins.h"

#include "core/BulletinModelFamilies.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "core/base/TextRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"

#include <QDate>
#include <QSet>
#include <map>

namespace {

const QString kFormatDatePeriode = QStringLiteral("d/M/yyyy");

// A zero date shows as an empty cell, which LitDatePeriode turns back into a zero date, so an
// unset period survives the round trip through the grid.
QString TexteDatePeriode(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToDate().toString(kFormatDatePeriode);
}

QString TexteCoteMax(float cote)
{
    return QString::number(double(cote));
}

bool PlateformeConfiguree()
{
    return !GlobalParams.WEB_URL.trimmed().isEmpty();
}

// A typed date: no date for an empty cell; nullopt when unreadable.
std::optional<TDateTime> LitDatePeriode(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return TDateTime();
    QDate d = QDate::fromString(t, kFormatDatePeriode);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return TDateTime::FromDate(d);
}

std::optional<int> LitCoteMax(const QString &texte)
{
    bool ok = false;
    // Zero passes; an empty cell, "-3" and "12,5" all give nullopt, since toInt wants a whole
    // number.
    const int v = texte.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

// What the rows give back for one period, read once all are known good.
struct TValeursPeriode
{
    TDateTime debut;
    TDateTime fin;
    // Left unset when the cell shows "TB" or holds nothing typed: the period's own maximum then
    // stays as it is.
    std::optional<int> matiere;
    std::optional<int> discipline;
};

QList<TValeursPeriode> ValeursLignes(const QList<TLignePeriode> &lignes)
{
    // Meant for rows that VerifieLignesPeriodes has accepted: an unreadable date would otherwise
    // turn into a zero date here and wipe the period's. The result keeps one entry a row, in the
    // same order, because the callers match them by index.
    QList<TValeursPeriode> valeurs;
    for (const TLignePeriode &l : lignes) {
        TValeursPeriode v;
        v.debut = LitDatePeriode(l.Debut).value_or(TDateTime());
        v.fin = LitDatePeriode(l.Fin).value_or(TDateTime());
        if (!l.MatiereTB)
            v.matiere = LitCoteMax(l.CoteMatiere);
        if (l.DisciplineSaisie && !l.DisciplineTB)
            v.discipline = LitCoteMax(l.CoteDiscipline);
        valeurs << v;
    }
    return valeurs;
}

TGrille *GrilleDe(TEcole &ecole, const TClasse *classe)
{
    // The grid may be created by this call; null comes back when the school has no list of grids.
    return ecole.Grilles ? ecole.Grilles->GetOrCreateGrille(classe->ClasseCode, classe->GrilleCode) : nullptr;
}

void Progresse(const std::function<void(int, int)> &f, int position, int maximum)
{
    if (f)
        f(position, maximum);
}

// A pupil without card, or a grid without definition, has nothing to
// recompute.
TBulletinEleve *CarteOuRien(TEleve *eleve)
{
    try {
        return eleve->GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return nullptr;
    } catch (const ENoModeleBulletinAssigned &) {
        return nullptr;
    }
}

// The pupils holding a card of the year, whatever its definition.
QSet<int> ElevesAvecCarte(int annee)
{
    QSet<int> eleves;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVEID FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    for (q.Open(); !q.Eof(); q.Next())
        eleves.insert(q.Fields(0).AsInteger());
    return eleves;
}

// A pupil's first card, made by the model (periods and lines from the
// definition) and written with bound statements kept for the whole
// assignment, the periods in one statement and the lines in another: the
// rows the card's own save would write, without opening three empty lists
// and sending a statement a row.
class TEcrivainCartes
{
public:
    // The writer keeps a reference to the transaction, so it must be declared after it and end
    // before it.
    TEcrivainCartes(TSaveTransaction &tx, int annee) : m_tx(tx), m_annee(annee)
    {
        m_carte.SQL().Add(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, "
                                         "BULLETINCLASSEID) VALUES (:iId, :iEleve, :iAnnee, :iDefinition)"));
    }

    void Ecrit(TEleve *eleve, TClasseBulletin *definition, TMatieresClasse *matieres)
    {
        // A working card that joins no list: it serves to lay out periods and lines, whose rows
        // are then written by hand below. Definition, subjects and year are set before
        // CreePeriodes because the layout comes from them.
        TBulletinEleve carte(eleve);
        carte.ClasseBulletin = definition;
        carte.MatieresClasse = matieres;
        carte.AnneeScolaire = m_annee;
        carte.CreePeriodes();
        // Identifiers come from the reserved range until it is used up, then one by one:
        // Reserve(3) answered with 101 gives 101, 102 and 103, and a fourth card asks the counter.
        const int id =
            m_prochain < m_fin ? m_prochain++ : DataModule1->NextCounter(QStringLiteral("BULLETIN_ELEVE"));
        const TDateTime modif = m_tx.ServerTime([] { return DataModule1->GetServerDateTime(); });
        m_carte.Params(0).SetAsInteger(id);
        m_carte.Params(1).SetAsInteger(eleve->ELEVE_ID);
        m_carte.Params(2).SetAsInteger(m_annee);
        m_carte.Params(3).SetAsInteger(definition->Id);
        m_carte.ExecSQL();

        TBulletinElevePeriodes *periodes = carte.GetPeriodes();
        // Without a period there is no tuple to put after VALUES, so the card's row stands alone;
        // the same holds for the lines further down.
        if (periodes->Count() == 0)
            return;
        TQuery &p =
            Requete(m_periodes, periodes->Count(),
                    QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) "
                                   "VALUES "),
                    3);
        // Two parallel lists: numeros[i] is the period number of lignes[i]. The pointers belong to
        // the working card, which lives until the end of the method.
        QList<const TBulletinEleveMatiere *> lignes;
        QList<int> numeros;
        for (int i = 0; i < periodes->Count(); ++i) {
            TBulletinElevePeriode *periode = periodes->GetItem(i);
            p.Params(3 * i).SetAsInteger(id);
            p.Params(3 * i + 1).SetAsInteger(periode->PERIODE_NUM);
            p.Params(3 * i + 2).SetAsFloat(periode->COTETOTALE);
            TBulletinEleveMatieres *l = periode->GetMatieres();
            for (int j = 0; j < l->Count(); ++j) {
                lignes << l->GetItem(j);
                numeros << periode->PERIODE_NUM;
            }
        }
        p.ExecSQL();
        if (lignes.isEmpty())
            return;
        TQuery &q = Requete(
            m_lignes, int(lignes.size()),
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, "
                           "COTE_COMPORTEMENT, COTE_AT, COTE_2, COTE_3, DATE_MODIF) VALUES "),
            9);
        for (int i = 0; i < lignes.size(); ++i) {
            const TBulletinEleveMatiere *ligne = lignes.at(i);
            const int b = 9 * i;
            q.Params(b).SetAsInteger(id);
            q.Params(b + 1).SetAsInteger(numeros.at(i));
            q.Params(b + 2).SetAsInteger(ligne->MatiereClasse ? ligne->MatiereClasse->Id : ligne->MATIEREID);
            Texte(q.Params(b + 3), ligne->COTE);
            Texte(q.Params(b + 4), ligne->COTE_COMPORTEMENT);
            Texte(q.Params(b + 5), ligne->COTE_AT);
            Texte(q.Params(b + 6), ligne->COTE_2);
            Texte(q.Params(b + 7), ligne->COTE_3);
            q.Params(b + 8).SetAsDateTime(modif);
        }
        q.ExecSQL();
    }

    // One draw of identifiers for the cards about to be written.
    void Reserve(int nombre)
    {
        if (nombre <= 0)
            return;
        // NextCounters answers with the first number of the block, and m_fin is one past the last.
        // What was left of an earlier range is given up, which may leave gaps in the numbering.
        m_prochain = DataModule1->NextCounters(QStringLiteral("BULLETIN_ELEVE"), nombre);
        m_fin = m_prochain + nombre;
    }

private:
    using TRequetes = std::map<int, std::unique_ptr<TQueryInternal>>;

    // The statement inserting `lignes` rows of `colonnes` values, each bound.
    static TQuery &Requete(TRequetes &requetes, int lignes, const QString &debut, int colonnes)
    {
        // Statements are kept by number of rows, so cards of the same shape reuse one. The key
        // includes neither table nor columns, hence a separate map for periods and for lines. For
        // 2 rows of 3 columns the text ends in (:p0, :p1, :p2), (:p3, :p4, :p5).
        std::unique_ptr<TQueryInternal> &q = requetes[lignes];
        if (!q) {
            QStringList tuples;
            for (int l = 0; l < lignes; ++l) {
                QStringList valeurs;
                for (int c = 0; c < colonnes; ++c)
                    valeurs << QStringLiteral(":p%1").arg(l * colonnes + c);
                tuples << QLatin1Char('(') + valeurs.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            q = std::make_unique<TQueryInternal>();
            q->SQL().Add(debut + tuples.join(QStringLiteral(", ")));
        }
        return *q;
    }

    static void Texte(TParam &param, const QString &valeur)
    {
        if (valeur.trimmed().isEmpty())
            param.Clear();
        else
            param.SetAsString(valeur);
    }

    TSaveTransaction &m_tx;
    const int m_annee;
    TQueryInternal m_carte;
    TRequetes m_periodes;
    TRequetes m_lignes;
    int m_prochain = 0;
    int m_fin = 0;
};

} // namespace

// --- state -------------------------------------------------------------------

TAttributionBulletinsEtat::TAttributionBulletinsEtat() = default;

TAttributionBulletinsEtat::~TAttributionBulletinsEtat()
{
    Ferme();
}

void TAttributionBulletinsEtat::Ouvre(const TEcole *principale, int annee, bool fondamental)
{
    // A former school is let go first, with the pointers into it. The main school's site filter is
    // kept in m_sites and m_site so that Recharge can rebuild with the same one; without a main
    // school there is no filter.
    Ferme();
    Fondamental = fondamental;
    m_sites = principale ? principale->ListeImplantations : std::nullopt;
    m_site = principale ? principale->CodeImplantationFiltre : QString();
    Ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, m_site, true, TDateTime(), m_sites, false);
    Modeles = Ecole->GetModelesBulletins();
    Definitions = Ecole->GetClassesBulletins();
}

void TAttributionBulletinsEtat::Recharge()
{
    if (!Ecole)
        return;
    // Read now, since the school is destroyed below. Unlike Ferme, this method keeps
    // PlateformeAutreAnnee. Classes, models and definitions taken from the former school must be
    // fetched again by whoever held them.
    const int annee = Ecole->AnneeScolaire;
    DefinitionsARemplir.clear();
    DefinitionsAEnregistrer.clear();
    DefinitionsARemplacer.clear();
    ModeleChoisi = nullptr;
    Modeles = nullptr;
    Definitions = nullptr;
    Ecole.reset();
    Ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, m_site, false, TDateTime(), m_sites, false);
    Modeles = Ecole->GetModelesBulletins();
    Definitions = Ecole->GetClassesBulletins();
}

void TAttributionBulletinsEtat::Ferme()
{
    // The pointers into the school are forgotten before the school itself goes. A second call
    // finds everything empty already, which Ouvre and the destructor rely on.
    DefinitionsARemplir.clear();
    DefinitionsAEnregistrer.clear();
    DefinitionsARemplacer.clear();
    ModeleChoisi = nullptr;
    Modeles = nullptr;
    Definitions = nullptr;
    PlateformeAutreAnnee = false;
    Ecole.reset();
}

// --- lists -------------------------------------------------------------------

QString TexteGrille(const TClasse *classe)
{
    return classe->ClasseCode + QLatin1Char(' ') + classe->GrilleCode;
}

QList<TClasse *> ClassesAvecGrille(TEcole &ecole, bool fondamental)
{
    QList<TClasse *> classes;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *c = ecole.GetClasse(i);
        if (c->GrilleCode.trimmed().isEmpty() || (fondamental && !c->IsFondamental()))
            continue;
        classes << c;
    }
    return classes;
}

QList<TModeleBulletin *> ModelesProposes(const TModelesBulletins &modeles, bool fondamental)
{
    QList<TModeleBulletin *> liste;
    for (int i = 0; i < modeles.Count(); ++i) {
        TModeleBulletin *m = modeles.GetItem(i);
        if (!m->OBSOLETE && (!fondamental || m->FLG_FONDAMENTAL))
            liste << m;
    }
    return liste;
}

TClasseBulletin *DefinitionDe(const TAttributionBulletinsEtat &etat, const TClasse *classe)
{
    if (!etat.Ecole || !classe)
        return nullptr;
    // When the grid is there its answer is final, null included; the search by codes serves only
    // when no grid is to be had.
    if (TGrille *g = GrilleDe(*etat.Ecole, classe))
        return g->GetClasseBulletin();
    return etat.Definitions ? etat.Definitions->FindByEtudeGrille(classe->ClasseCode, classe->GrilleCode)
                            : nullptr;
}

QString LibelleModeleAttribue(const TAttributionBulletinsEtat &etat, const TClasse *classe)
{
    const TClasseBulletin *d = DefinitionDe(etat, classe);
    return d && d->Modele ? d->Modele->LIBELLE : QString();
}

QString ValeurApercu(const QString &variable)
{
    // Prefixes are tested before colours, so a name such as "EvalCOLBCK" gives "0" and not the
    // colour value. A variable that matches neither gives an empty text.
    for (const char *prefixe : {"Eval", "EI", "CPU", "Mychk"})
        if (variable.startsWith(QLatin1String(prefixe)))
            return QStringLiteral("0");
    if (variable.contains(QLatin1String("COLBCK")) || variable.contains(QLatin1String("COLFNT")))
        return QStringLiteral("14282722");
    return QString();
}

// --- choices -----------------------------------------------------------------

bool ChoisitModele(TAttributionBulletinsEtat &etat, TModeleBulletin *modele)
{
    const bool autre = modele != etat.ModeleChoisi;
    // The queued replacements were accepted against the period count of the former model, so they
    // no longer hold for another one.
    if (autre)
        etat.DefinitionsARemplacer.clear();
    etat.ModeleChoisi = modele;
    return autre;
}

TClasseBulletin *CocheGrilleAjout(TAttributionBulletinsEtat &etat, TClasse *classe)
{
    if (!etat.ModeleChoisi || !etat.Ecole || !classe)
        return nullptr;
    TGrille *g = GrilleDe(*etat.Ecole, classe);
    // A grid that has a definition already is answered with it and not queued, so its pupils'
    // cards are left alone at the save.
    if (TClasseBulletin *existante = DefinitionDe(etat, classe))
        return existante;
    TClasseBulletin *d =
        etat.Definitions->CreeDepuisModele(classe->ClasseCode, classe->GrilleCode, etat.ModeleChoisi);
    if (!d)
        return etat.Definitions->FindByEtudeGrille(classe->ClasseCode, classe->GrilleCode);
    // The grid takes the link at once, so that it knows the new definition before it is saved.
    // OublieDefinitionsARemplir has to undo this.
    if (g)
        g->ClasseBulletin = d;
    etat.DefinitionsARemplir << d;
    return d;
}

void OublieDefinitionsARemplir(TAttributionBulletinsEtat &etat)
{
    for (TClasseBulletin *d : std::as_const(etat.DefinitionsARemplir)) {
        // Only definitions never saved (Id -1) and still listed are destroyed; a stored one just
        // leaves the queue.
        if (d->Id != -1 || !etat.Definitions || !etat.Definitions->Items.contains(d))
            continue;
        // The grids pointing to the definition are cleared before the delete, or they would keep a
        // pointer to a freed object.
        for (int i = 0; etat.Ecole && etat.Ecole->Grilles && i < etat.Ecole->Grilles->Count(); ++i)
            if (TGrille *g = etat.Ecole->Grilles->GetItem(i); g && g->ClasseBulletin == d)
                g->ClasseBulletin = nullptr;
        etat.Definitions->Remove(d);
        delete d;
    }
    etat.DefinitionsARemplir.clear();
}

bool CocheGrilleRemplacement(TAttributionBulletinsEtat &etat, TClasse *classe, QString &message)
{
    message.clear();
    if (!etat.ModeleChoisi) {
        message = QStringLiteral("Veuillez sélectionner un modèle de bulletin");
        return false;
    }
    TClasseBulletin *d = DefinitionDe(etat, classe);
    if (!d)
        return true;
    // The counts must agree: a definition of 4 periods is refused for a model of 5 and is not
    // queued. EnregistreRemplacements does not test this again.
    if (d->GetPeriodes()->Count() != etat.ModeleChoisi->GetPeriodes()->Count()) {
        message =
            QStringLiteral("Le nombre de période de l'ancien modèle de bulletin est différent de celui du "
                           "nouveau modèle.") +
            CRLF + QStringLiteral("Ce cas particulier doit être géré par le support technique d'Quio.");
        return false;
    }
    if (!etat.DefinitionsARemplacer.contains(d))
        etat.DefinitionsARemplacer << d;
    return true;
}

// --- period grids ------------------------------------------------------------

void PreparePeriodesModele(TAttributionBulletinsEtat &etat, int annee)
{
    if (!etat.ModeleChoisi)
        return;
    etat.ModeleChoisi->AligneDatesSurAnnee(annee);
    // Marked as modified, so that EnregistreAjoutModele also saves the model with its new dates.
    etat.Modeles->Modifie(etat.ModeleChoisi);
}

namespace {

// A period's row, whether the model's or the definition's: both carry the
// same columns, the "TB" subject mark told apart by the caller.
template <class Periode> TLignePeriode LignePeriodeAttribution(const Periode &p, bool matiereTB)
{
    TLignePeriode l;
    l.Libelle = p.LIBELLE;
    l.Debut = TexteDatePeriode(p.DATE_DEBUT);
    l.Fin = TexteDatePeriode(p.DATE_FIN);
    l.MatiereTB = matiereTB;
    l.CoteMatiere = l.MatiereTB ? QStringLiteral("TB") : TexteCoteMax(p.COTE_TOTAL);
    // The discipline cell has three cases by TYPE_COTE_COMPORT: 1 shows a number that can be
    // typed, 2 shows "TB", another value leaves it empty. At most one of the two flags is thus
    // set, and ValeursLignes reads the cell only in the first case.
    l.DisciplineSaisie = p.TYPE_COTE_COMPORT == 1;
    l.DisciplineTB = p.TYPE_COTE_COMPORT == 2;
    l.CoteDiscipline = l.DisciplineSaisie ? TexteCoteMax(p.COTE_COMPOR)
                       : l.DisciplineTB   ? QStringLiteral("TB")
                                          : QString();
    return l;
}

} // namespace

QList<TLignePeriode> LignesPeriodesModele(TModeleBulletin *modele)
{
    QList<TLignePeriode> lignes;
    TModeleBulletinPeriodes *periodes = modele ? modele->GetPeriodes() : nullptr;
    for (int i = 0; periodes && i < periodes->Count(); ++i) {
        const TModeleBulletinPeriode *p = periodes->GetItem(i);
        // A model marks its "TB" subject maximum by period type 7, a definition by TypeCoteMatiere
        // 2.
        lignes << LignePeriodeAttribution(*p, p->TYPE_PERIODE == 7);
    }
    return lignes;
}

QList<TLignePeriode> LignesPeriodesDefinition(TClasseBulletin *definition)
{
    QList<TLignePeriode> lignes;
    TClasseBulletinPeriodes *periodes = definition ? definition->GetPeriodes() : nullptr;
    for (int i = 0; periodes && i < periodes->Count(); ++i) {
        const TClasseBulletinPeriode *p = periodes->GetItem(i);
        lignes << LignePeriodeAttribution(*p, p->TypeCoteMatiere == 2);
    }
    return lignes;
}

QString VerifieLignesPeriodes(const QList<TLignePeriode> &lignes)
{
    // Stops at the first wrong row and returns its message, naming the period; an empty string
    // means that the whole grid can be applied. Nothing is changed here, which lets the two apply
    // functions check all the rows before they touch a period.
    for (const TLignePeriode &l : lignes) {
        const QString periode = QStringLiteral("Période « ") + l.Libelle + QStringLiteral(" » : ");
        const std::optional<TDateTime> debut = LitDatePeriode(l.Debut);
        if (!debut)
            return periode + QStringLiteral("la date de début « ") + l.Debut +
                   QStringLiteral(" » n'est pas une date (j/m/aaaa).");
        const std::optional<TDateTime> fin = LitDatePeriode(l.Fin);
        if (!fin)
            return periode + QStringLiteral("la date de fin « ") + l.Fin +
                   QStringLiteral(" » n'est pas une date (j/m/aaaa).");
        // An open end is allowed: the order is compared only when both dates are given. A period
        // of one day passes, 15/9/2024 to 1/9/2024 does not.
        if (!debut->IsZero() && !fin->IsZero() && *debut > *fin)
            return periode + QStringLiteral("la date de début est postérieure à la date de fin.");
        if (!l.MatiereTB && !LitCoteMax(l.CoteMatiere))
            return periode + QStringLiteral("la cote maximale de la matière « ") + l.CoteMatiere +
                   QStringLiteral(" » doit être un nombre entier positif.");
        if (l.DisciplineSaisie && !l.DisciplineTB && !LitCoteMax(l.CoteDiscipline))
            return periode + QStringLiteral("la cote maximale de la discipline « ") + l.CoteDiscipline +
                   QStringLiteral(" » doit être un nombre entier positif.");
    }
    return {};
}

bool AppliquePeriodesModele(TAttributionBulletinsEtat &etat, TModeleBulletin *modele,
                            const QList<TLignePeriode> &lignes, QString &refus)
{
    // A refusal leaves the periods as they were, because all rows are checked before the first
    // write. A null model with valid rows counts as done.
    refus = VerifieLignesPeriodes(lignes);
    if (!refus.isEmpty())
        return false;
    if (!modele)
        return true;
    TModeleBulletinPeriodes *periodes = modele->GetPeriodes();
    const QList<TValeursPeriode> valeurs = ValeursLignes(lignes);
    bool change = false;
    // Rows and periods are paired by position, so the rows have to come from LignesPeriodesModele
    // for this same model; extra ones on either side are ignored.
    for (int i = 0; i < periodes->Count() && i < valeurs.size(); ++i) {
        TModeleBulletinPeriode *p = periodes->GetItem(i);
        const TValeursPeriode &v = valeurs.at(i);
        bool ici = false;
        // Each value is compared before it is written, so that one equal to the stored value marks
        // neither period nor model.
        if (p->DATE_DEBUT != v.debut) {
            p->DATE_DEBUT = v.debut;
            ici = true;
        }
        if (p->DATE_FIN != v.fin) {
            p->DATE_FIN = v.fin;
            ici = true;
        }
        if (p->TYPE_PERIODE != 7 && v.matiere && p->COTE_TOTAL != float(*v.matiere)) {
            p->COTE_TOTAL = float(*v.matiere);
            ici = true;
        }
        if (p->TYPE_COTE_COMPORT == 1 && v.discipline && p->COTE_COMPOR != float(*v.discipline)) {
            p->COTE_COMPOR = float(*v.discipline);
            ici = true;
        }
        if (ici) {
            periodes->Modifie(p);
            change = true;
        }
    }
    if (change && etat.Modeles)
        etat.Modeles->Modifie(modele);
    return true;
}

bool AppliquePeriodesDefinition(TAttributionBulletinsEtat &etat, TClasseBulletin *definition,
                                const QList<TLignePeriode> &lignes, QString &refus)
{
    refus = VerifieLignesPeriodes(lignes);
    if (!refus.isEmpty())
        return false;
    if (!definition)
        return true;
    TClasseBulletinPeriodes *periodes = definition->GetPeriodes();
    const QList<TValeursPeriode> valeurs = ValeursLignes(lignes);
    bool change = false;
    for (int i = 0; i < periodes->Count() && i < valeurs.size(); ++i) {
        TClasseBulletinPeriode *p = periodes->GetItem(i);
        const TValeursPeriode &v = valeurs.at(i);
        bool ici = p->DATE_DEBUT != v.debut || p->DATE_FIN != v.fin;
        p->DATE_DEBUT = v.debut;
        p->DATE_FIN = v.fin;
        if (v.matiere && p->COTE_TOTAL != float(*v.matiere)) {
            p->COTE_TOTAL = float(*v.matiere);
            ici = true;
        }
        if (v.discipline && p->COTE_COMPOR != float(*v.discipline)) {
            p->COTE_COMPOR = float(*v.discipline);
            ici = true;
        }
        if (ici) {
            periodes->Ajoute(p);
            change = true;
        }
    }
    // The periods are changed in memory only; the queue, holding a definition once, is what
    // EnregistreModificationPeriodes will save.
    if (change && !etat.DefinitionsAEnregistrer.contains(definition))
        etat.DefinitionsAEnregistrer << definition;
    return true;
}

// --- "Terminer" ----------------------------------------------------------------

int VerifiePlateformeAttribution(TAttributionBulletinsEtat &etat)
{
    // Cleared first, so that the answer of an earlier check does not linger when this one is not
    // made.
    etat.PlateformeAutreAnnee = false;
    // The check needs version 1 or an address, a state not limited to the fondamental, and an open
    // school; otherwise, or without an engine, the result is -1.
    if ((GlobalParams.WEB_VERS != 1 && !PlateformeConfiguree()) || etat.Fondamental || !etat.Ecole)
        return -1;
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur)
        return -1;
    moteur->InitParam(etat.Ecole.get(), 1);
    QString message;
    const int reponse = moteur->VerifiePlateforme(message);
    if (reponse == 1)
        etat.PlateformeAutreAnnee = true;
    return reponse;
}

QString TResultatAttribution::Message() const
{
    // This case stands alone: TermineAttribution returns before the route runs, so there can be no
    // other error to list. Otherwise the parts are separated by a blank line, and an empty text
    // means nothing to report.
    if (EchangeEchoue)
        return QStringLiteral("L'échange des cotes avec Lumeval a échoué : rien n'a été enregistré. "
                              "Veuillez réessayer plus tard.");
    QStringList lignes;
    if (!ErreursEleves.isEmpty())
        lignes << QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être synchronisés :") +
                      CRLF + ErreursEleves.join(CRLF);
    if (SynchronisationEchouee)
        lignes << QStringLiteral(
            "La synchronisation avec Lumeval a échoué. Les modifications sont enregistrées "
            "dans Quio ; elles seront envoyées lors de la prochaine synchronisation.");
    return lignes.join(CRLF + CRLF);
}

void EnregistreAjoutModele(TAttributionBulletinsEtat &etat, const TProgressionAttribution &progression)
{
    ExigeDroit(kDroitReglagesBulletins);
    if (!etat.Ecole)
        return;
    TEcole &ecole = *etat.Ecole;
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        // Only a pupil who holds a card of the year can find an earlier one.
        QSet<int> avecCarte = ElevesAvecCarte(ecole.AnneeScolaire);
        TEcrivainCartes ecrivain(tx, ecole.AnneeScolaire);
        // Definitions go first, because Ecrit binds definition->Id in the card's row and a new
        // definition has Id -1 until it is saved.
        etat.Definitions->Save();
        const int n = int(etat.DefinitionsARemplir.size());
        for (int i = 0; i < n; ++i) {
            TClasseBulletin *d = etat.DefinitionsARemplir.at(i);
            Progresse(progression.Premiere, i, n);
            TClasse *classe = ecole.GetClasseByGrille(d->CODEETUDE, d->CODEGRILLE);
            TGrille *grille = classe ? GrilleDe(ecole, classe) : nullptr;
            if (!grille)
                continue;
            TMatieresClasse *matieres = grille->GetMatieresClasse();
            const int nb = classe->NbEleves();
            // Counted beforehand to draw the identifiers in one go: 25 pupils of whom 3 hold a
            // card reserve 22.
            int nouvelles = 0;
            for (int k = 0; k < nb; ++k)
                nouvelles += avecCarte.contains(classe->GetEleve(k)->ELEVE_ID) ? 0 : 1;
            ecrivain.Reserve(nouvelles);
            for (int k = 0; k < nb; ++k) {
                Progresse(progression.Seconde, k, nb);
                TEleve *eleve = classe->GetEleve(k);
                // Short path for a pupil without a card this year: the rows are inserted directly,
                // and the pupil enters the set so that meeting him again takes the long path
                // instead of inserting a second card.
                if (!avecCarte.contains(eleve->ELEVE_ID)) {
                    ecrivain.Ecrit(eleve, d, matieres);
                    avecCarte.insert(eleve->ELEVE_ID);
                    continue;
                }
                // The set says that the pupil has some card this year, but not that it is one of
                // this definition, hence the test for an empty list and the card added to it.
                auto cartes =
                    std::make_unique<TBulletinsElevesSingle>(eleve, matieres, d, ecole.AnneeScolaire);
                if (cartes->Count() == 0)
                    cartes->Add(new TBulletinEleve(eleve));
                TBulletinEleve *carte = cartes->GetItem(0);
                carte->ClasseBulletin = d;
                carte->MatieresClasse = matieres;
                carte->AnneeScolaire = ecole.AnneeScolaire;
                // A card that has its periods already gets its missing lines,
                // without the single card's question for every pupil.
                if (carte->GetPeriodes()->Count() > 0)
                    carte->MetAJourMatieres();
                else
                    carte->CreePeriodes();
                cartes->Save();
                // The saved list is freed, then the pupil's own cards are dropped so that the
                // recall of the earlier card does not work on objects read before the save. The
                // last release keeps the cards of a whole school from piling up in memory.
                cartes.reset();
                eleve->ReleaseBulletins();
                eleve->RecupereAncienBulletin();
                eleve->ReleaseBulletins();
            }
            Progresse(progression.Seconde, nb, nb);
        }
        Progresse(progression.Premiere, n, n);
        // The periods page and "&Mettre à jour le modèle" mark the model.
        if (etat.Modeles->IsModified() ||
            (etat.ModeleChoisi && etat.ModeleChoisi->GetPeriodes()->IsModified()))
            etat.Modeles->Save();
        tx.Commit();
    });
    // Done only once the transaction is through: after an exception the queue still holds the
    // definitions.
    etat.DefinitionsARemplir.clear();
}

void EnregistreModificationPeriodes(TAttributionBulletinsEtat &etat)
{
    ExigeDroit(kDroitReglagesBulletins);
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        for (TClasseBulletin *d : std::as_const(etat.DefinitionsAEnregistrer)) {
            // Tracked before Save, so that a rollback can give the periods back their state. The
            // queued definitions share one transaction: either all of them are saved or none.
            tx.Track(*d->GetPeriodes());
            d->GetPeriodes()->Save();
        }
        tx.Commit();
    });
    etat.DefinitionsAEnregistrer.clear();
}

void SupprimeAttributions(TAttributionBulletinsEtat &etat, const QList<TClasse *> &classes,
                          const TProgressionAttribution &progression)
{
    ExigeDroit(kDroitReglagesBulletins);
    if (!etat.Definitions)
        return;
    QList<TClasseBulletin *> definitions;
    // Two classes may share their codes and thus a definition; it is listed once, so that it is
    // not removed twice.
    for (const TClasse *c : classes)
        if (TClasseBulletin *d = etat.Definitions->FindByEtudeGrille(c->ClasseCode, c->GrilleCode);
            d && !definitions.contains(d))
            definitions << d;
    // Rolled back, the definitions already removed are listed again; their
    // objects live until the commit.
    TClassesBulletins &liste = *etat.Definitions;
    // Copy of the list and of its objects' states, with the same index in both, to be put back by
    // the catch.
    const QList<TBaseObject *> avant = liste.Items;
    QList<TObjectState> etats;
    for (const TBaseObject *item : avant)
        etats << item->State;
    try {
        WithDistributorErrors([&] {
            TSaveTransaction tx;
            for (TClasseBulletin *d : std::as_const(definitions)) {
                etat.Definitions->SupprimeDefinition(d);
                if (progression.ApresSuppression)
                    progression.ApresSuppression(d);
            }
            tx.Commit();
        });
    } catch (...) {
        // The objects leave Deleted and get their former state back before the list itself is
        // restored; the exception then goes on to the caller.
        for (qsizetype i = 0; i < avant.size(); ++i) {
            liste.Deleted.removeAll(avant[i]);
            avant[i]->State = etats[i];
        }
        liste.Items = avant;
        throw;
    }
    // After the commit the removed objects may be gone, so their pointers are only compared, not
    // followed, while the queues let go of them.
    for (TClasseBulletin *d : std::as_const(definitions)) {
        etat.DefinitionsARemplir.removeAll(d);
        etat.DefinitionsAEnregistrer.removeAll(d);
        etat.DefinitionsARemplacer.removeAll(d);
    }
}

void EnregistreRemplacements(TAttributionBulletinsEtat &etat)
{
    ExigeDroit(kDroitReglagesBulletins);
    if (!etat.ModeleChoisi || !etat.Definitions)
        return;
    // The definition is found again by its codes and brought in line with the chosen model;
    // ChoisitModele empties the queue when the model changes, so the entries were ticked for this
    // one.
    for (TClasseBulletin *d : std::as_const(etat.DefinitionsARemplacer))
        etat.Definitions->ResynchroniseAvecModele(d->CODEETUDE, d->CODEGRILLE, etat.ModeleChoisi);
    // The definitions and their periods land together.
    etat.Definitions->Save();
    etat.DefinitionsARemplacer.clear();
}

QStringList ResynchroniseForme3(TAttributionBulletinsEtat &etat, const TProgressionAttribution &progression)
{
    ExigeDroit(kDroitReglagesBulletins);
    QStringList erreurs;
    if (!etat.Ecole)
        return erreurs;
    TEcole &ecole = *etat.Ecole;
    const int nbClasses = ecole.NbClasses();
    for (int i = 0; i < nbClasses; ++i) {
        Progresse(progression.Premiere, i, nbClasses);
        TClasse *classe = ecole.GetClasse(i);
        const int nb = classe->NbEleves();
        for (int k = 0; k < nb; ++k) {
            Progresse(progression.Seconde, k, nb);
            TEleve *eleve = classe->GetEleve(k);
            // Each pupil stands alone: an error adds a line with name and class and the loop goes
            // on. No transaction spans the run here, so an error does not undo the pupils saved
            // before it.
            try {
                TBulletinEleve *carte = CarteOuRien(eleve);
                const TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
                if (modele && IsBulletinModelSetC(modele->Id) &&
                    eleve->GetEtude().IGNORE_AN_PHASE != QLatin1String("1")) {
                    // Read through the previous year itself: the pupil's own
                    // getter leaves the specialised schools out.
                    TEcole *precedente = ecole.GetEcolePrecedente();
                    TEleve *avant = precedente ? precedente->GetEleveById(eleve->ELEVE_ID) : nullptr;
                    TBulletinEleve *ancienne = avant ? CarteOuRien(avant) : nullptr;
                    TBulletinElevePeriodes *anciennes = ancienne ? ancienne->GetPeriodes() : nullptr;
                    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
                    if (anciennes && anciennes->Count() > 0 && periodes->Count() > 0) {
                        // Up to the third period of the previous year, or its last if there are
                        // fewer: 5 periods give index 2, 2 periods give index 1, a single one
                        // index 0.
                        const TBulletinElevePeriode *jusque =
                            anciennes->GetItem(std::min<int>(2, anciennes->Count() - 1));
                        TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
                        TBulletinEleveMatieres *lignesAvant = anciennes->GetItem(0)->GetMatieres();
                        for (int l = 0; l < lignes->Count(); ++l) {
                            TBulletinEleveMatiere *ligne = lignes->GetItem(l);
                            const TMatiereClasse *mc = ligne->MatiereClasse;
                            if (!mc || mc->TYPE_MATIERE != 3 || !mc->Matiere)
                                continue;
                            // Matched by the subject's Id, since the class subject of one year is
                            // not that of the other.
                            const TBulletinEleveMatiere *avantLigne =
                                lignesAvant->GetByMatiere(mc->Matiere->Id);
                            if (!avantLigne)
                                continue;
                            QString cumul;
                            // GetCumul writes its result into the second argument, and this total
                            // of the year before lands in COTE_2 of the present year's first
                            // period.
                            avantLigne->GetCumul(jusque, cumul);
                            ligne->COTE_2 = cumul;
                            lignes->Add(ligne);
                        }
                        periodes->SaveAll();
                    }
                    if (avant)
                        avant->ReleaseBulletins();
                }
            } catch (const std::exception &e) {
                const auto *erreur = dynamic_cast<const Exception *>(&e);
                erreurs << eleve->GetNomPrenom() + QStringLiteral(" (") + classe->ClasseCode +
                               QStringLiteral(") : ") +
                               (erreur ? erreur->Message() : QString::fromLocal8Bit(e.what()));
            }
            eleve->ReleaseBulletins();
        }
        Progresse(progression.Seconde, nb, nb);
    }
    Progresse(progression.Premiere, nbClasses, nbClasses);
    return erreurs;
}

TResultatAttribution TermineAttribution(TAttributionBulletinsEtat &etat, TRouteAttribution route,
                                        const QList<TClasse *> &cochees,
                                        const TProgressionAttribution &progression)
{
    TResultatAttribution resultat;
    // The right is asked before the platform is contacted; the routes ask again, since they can be
    // called on their own.
    ExigeDroit(kDroitReglagesBulletins);
    // The platform's grades reach the database before any definition or card
    // changes.
    if (PlateformeConfiguree() && !etat.PlateformeAutreAnnee && !etat.Fondamental &&
        GlobalParams.WEB_VERS == 1) {
        if (std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme()) {
            moteur->InitParam(etat.Ecole.get(), 1);
            // A failed fetch ends here, before the route has changed anything; without an engine
            // the step is passed over.
            if (!moteur->RecupereNouvellesCotes()) {
                resultat.EchangeEchoue = true;
                return resultat;
            }
        }
    }
    switch (route) {
    case TRouteAttribution::AjoutModele:
        EnregistreAjoutModele(etat, progression);
        break;
    case TRouteAttribution::ModificationPeriode:
        EnregistreModificationPeriodes(etat);
        break;
    case TRouteAttribution::SuppressionModele:
        SupprimeAttributions(etat, cochees, progression);
        break;
    case TRouteAttribution::SynchroForm3:
        resultat.ErreursEleves = ResynchroniseForme3(etat, progression);
        break;
    case TRouteAttribution::ModificationAttribution:
        EnregistreRemplacements(etat);
        break;
    }
    if (PlateformeConfiguree() && !etat.PlateformeAutreAnnee) {
        // The engine must see what was just saved, so the school is read again. From here on the
        // classes in `cochees` belong to the former school and must not be used.
        etat.Recharge();
        if (!etat.Fondamental && GlobalParams.WEB_VERS == 1) {
            if (std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme()) {
                moteur->InitParam(etat.Ecole.get(), 1);
                resultat.SynchronisationFaite = true;
                // The sending comes after the saves and does not undo them; its failure is only
                // reported.
                resultat.SynchronisationEchouee = !moteur->SynchroniseTout(progression.Synchronisation);
            }
        }
    }
    return resultat;
}
