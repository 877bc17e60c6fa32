/*
 * Builds one school year in memory: a single SQL read brings the pupils with their study rows,
 * each pupil is reduced to one row, and the rows are sorted so that those of a class follow each
 * other. A walk over them opens a class when the key changes and adds each pupil to it, counting
 * those present and those who left. Reception classes and the organisme flags come last, because
 * both look through the pupils already loaded. The filters and the grouping by grid or sub-class
 * must be set before the load starts. The year object owns its classes, and its caches are
 * released in a fixed order.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Grille.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_Pays.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_DocDiscipline.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "model/student/Class_Parents.h"
#include "model/student/Class_Sorties.h"
#include "platform/SqlText.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Text that is no number counts as 0 and blanks around a number are ignored: " 3 " gives 3, "3A"
// gives 0.
int NombreOuZero(const QString &text)
{
    int n = 0;
    return TryStrToInt(text.trimmed(), n) ? n : 0;
}

// The grid option groups whose "1 DQ DFP 6" classes are technical ones.
bool IsOptionDFPC6TQ(const QString &code)
{
    // Built at the first call and kept. The code is trimmed before the search, so "8327 " is found
    // too.
    static const QStringList codes = {QStringLiteral("8327"), QStringLiteral("4313"), QStringLiteral("7124"),
                                      QStringLiteral("8113"), QStringLiteral("2333"), QStringLiteral("6210"),
                                      QStringLiteral("8405"), QStringLiteral("9308")};
    return codes.contains(code.trimmed());
}

// Whether a further study row of a pupil takes the place of the one kept: an
// open row, or in a past year the row closed at the end of August.
bool RemplaceLigne(const TListeEleveRow &row, bool anneePassee, int annee)
{
    // The query returns a pupil's closed rows first, latest exit first, and the open ones last. An
    // open row therefore replaces a closed one, and of several open rows the last created stays.
    if (row.DATE_SORTIE.IsZero())
        return true;
    if (!anneePassee)
        return false;
    // The day depends on the school year: 31 August up to 2021, 15 August from 2022. Only day and
    // month are compared. For 2020, with exits on 10 September, 31 August and 30 June read in that
    // order, the first is kept, the second replaces it and the third is dropped.
    return row.DATE_SORTIE.Month() == 8 && row.DATE_SORTIE.Day() == (annee < 2022 ? 31 : 15);
}

// The year's texts that many pupils hold alike (codes, places, first
// names) kept once: each pupil's copy shares the first one's characters, and
// a copy that is changed gets its own (QString copies on write).
class TTextesPartages
{
public:
    // Returns the copy met first, so equal texts point to the same characters. An empty text has
    // nothing to share and skips the search.
    QString Partage(const QString &texte)
    {
        if (texte.isEmpty())
            return texte;
        const auto vu = m_textes.constFind(texte);
        if (vu != m_textes.cend())
            return *vu;
        m_textes.insert(texte);
        return texte;
    }

private:
    QSet<QString> m_textes;
};

// The current row of a forward read, with the conversions of the dataset
// layer's fields.
struct TLigneLue
{
    // One column's value, converted only when asked for, by the same VariantConv routines
    // whichever type the caller wants.
    struct TValeur
    {
        QVariant v;
        QString AsString() const { return VariantConv::ToString(v, TFieldType::ftString); }
        int AsInteger() const { return static_cast<int>(VariantConv::ToInteger(v)); }
        double AsFloat() const { return VariantConv::ToFloat(v); }
        TDateTime AsDateTime() const { return VariantConv::ToDateTime(v); }
    };
    TValeur Fields(int i) const { return {query.value(i)}; }
    // A reference, not a copy: the values follow the query as it moves to its next row, and the
    // query must outlive this object.
    const QSqlQuery &query;
};

// The key of a class in memory, for example site "A", class "3TQ" and sub-class "b" give "A3TQb".
// The reception classes build theirs from the same three parts in the same order, which is how
// they find a class that is already loaded.
QString Cle(const TListeEleveRow &row, bool parGrille)
{
    return row.CODE_IMPLANTATION + row.CLASSE_CODE + (parGrille ? row.GRILLE_CODE : row.SOUS_CLASSE);
}

} // namespace

TEcole::TEcole(const QString &niveauFiltre, int anneeScolaire, const QString &codeImplantationFiltre,
               bool parGrille, TDateTime dateDebutForcee,
               const std::optional<QStringList> &listeImplantations, bool anneePassee)
{
    // A constructor that throws never reaches the destructor, so the release in its fixed order
    // has to be called from here before the exception goes on.
    try {
        CodesNC = QStringLiteral("<VIDE>");
        Grilles = std::make_unique<TGrilles>(this);
        GetProfesseurs();
        // Comes after GetProfesseurs, since the sub-classes receive the pointer to the teachers
        // held at this moment.
        SousClasses = std::make_unique<TSousClasses>(anneeScolaire, Professeurs.get());
        Implantations = std::make_unique<TImplantations>();
        NiveauFiltre = niveauFiltre;
        AnneeScolaire = anneeScolaire;
        CodeImplantationFiltre = codeImplantationFiltre;
        ParGrille = parGrille;
        DateDebutForcee = dateDebutForcee;
        AnneePassee = anneePassee;
        SourceInfoEleves = GetParamValeur(NumeroParam(QLatin1String("SRCINFELEV")));
        ListeImplantations = listeImplantations;
        // Reads the year, the filters, the grouping and the information source set above: an
        // assignment moved below this call would come too late for the classes.
        ChargeClasses();
        ChargeElevesEchecRepasLmv();
    } catch (...) {
        LibereCaches();
        throw;
    }
}

TEcole::~TEcole()
{
    // Only this object's own mark is removed. If another year has become the main one since, its
    // mark stays.
    if (dmComposant && dmComposant->m_ecolePrincipale == this)
        dmComposant->m_ecolePrincipale = nullptr;
    LibereCaches();
}

// Also runs after a constructor that failed half-way, so each release here must accept a cache
// that was never filled.
void TEcole::LibereCaches()
{
    // Whatever points into another object goes before it: the lists of
    // pupils, the pupils and their own caches (which may use the year's
    // collections), the grids' lists (over the catalogues), the later
    // libraries' collections (from the last slot, built over the earlier
    // ones), then the catalogues.
    GroupesClasses.clear();
    GroupementEleves.reset();
    ListeEleves.reset();
    ElevesBesoinsSpecifiques.reset();
    ElevesIntegration.reset();
    m_index.reset();
    m_classes.clear();
    // The map holds plain pointers to the classes destroyed on the line before, so it is emptied
    // at once.
    m_classesParCle.clear();
    Grilles.reset();
    ProfesseursEffectifs.reset();
    Personnels.reset();
    QueryDoublons.reset();
    DisciplineEcole.reset();
    EcoleAvantPrecedente.reset();
    EcolePrecedente.reset();
    // Walked backwards, because a later slot may point into an earlier one.
    for (auto slot = m_cache.rbegin(); slot != m_cache.rend(); ++slot)
        slot->Release();
    ListesDiplomes.Release();
    SousClasses.reset();
    CompetencesPIA.reset();
    Competences.reset();
    Professeurs.reset();
    Matieres.reset();
    cdsListeEleve.Close();
}

void TEcole::MarqueEcolePrincipale()
{
    // There is one mark for the whole module: the last year to call this replaces the one before.
    ComposantModule().m_ecolePrincipale = this;
}

bool TEcole::IsEcolePrincipale() const
{
    return dmComposant && dmComposant->m_ecolePrincipale == this;
}

// An index outside the list gives null instead of an error. The class stays owned by this object.
TClasse *TEcole::GetClasse(int index) const
{
    return index >= 0 && index < NbClasses() ? m_classes[index].get() : nullptr;
}

// Takes ownership of the class and returns a plain pointer to it. That pointer stays valid as the
// list grows, because the vector moves the owning pointers and not the classes.
TClasse *TEcole::AjouteClasse(const QString &key, std::unique_ptr<TClasse> classe)
{
    classe->CleClasse = key;
    m_classes.push_back(std::move(classe));
    TClasse *added = m_classes.back().get();
    // A key already present keeps its first class: value() returns the one registered, or the new
    // one when there is none. The new class is still in the list, reachable by index.
    m_classesParCle.insert(key, m_classesParCle.value(key, added));
    InvalidateIndexEleves();
    return added;
}

// Gives the statement line by line. ChargeListeEleves reads the columns by position, from 0
// (ETUDES.CLASSE_CODE) to 38 (GRILLE.FLG_DFPC_6TQ), so a column added or moved here must be added
// or moved there as well. A study row whose class is not in CLASSE is not returned.
QStringList TEcole::LignesListeEleves(bool anneePassee, const QString &niveauFiltre)
{
    // Every column is named with its table, so that a column added to
    // another of these tables never makes the select ambiguous.
    QStringList sql{
        QStringLiteral(
            "Select ETUDES.CLASSE_CODE, ETUDES.SOUS_CLASSE, ETUDES.GRILLE_CODE, CLASSE.ANNEE, CLASSE.NIVEAU, "
            "CLASSE.TYPE_ENSEIGNEMENT, ELEVES.NOM, ELEVES.PRENOM, ELEVES.NAISSANCE_DATE, ELEVES.ELEVE_ID, "),
        QStringLiteral(
            "GRILLE.DESCRIPTIF, GRILLE.LIBELLE_OFFICIEL, ETUDES.CODE_IMPLANTATION, ELEVES.CTI_ID, "
            "ELEVES.SEXE_TYPE, ELEVES.LIEU_NAISSANCE, ELEVES.CODE_PAYS_NAIS, ELEVES.CODE_NATIONALITE, "
            "ELEVES.NISS, ELEVES.TELEPHONE, ETUDES.DATE_SORTIE, "),
        QStringLiteral(
            "ETUDES.DATE_LIBRE, ETUDES.TEMPORAIRE, GRILLE.SECTION, ELEVES.MATRICULE, GRILLE.NIVEAU_C3D, "
            "ELEVES.CODE_CARTE, ELEVES.MATRICULE_QUIO, ETUDES.CLASSE_CODE_DASPA, ETUDES.GRILLE_CODE_DASPA, "
            "ETUDES.SOUS_CLASSE_DASPA, ETUDES.CODE_IMPLANTATION_DASPA, ETUDES.DATE_INTEGRATION, "),
        QStringLiteral("ETUDES.TYPE, ETUDES.FORME, ETUDES.PHASE_SP, ETUDES.MATURITE, ETUDES.CODE_INTEXT, "
                       "GRILLE.FLG_DFPC_6TQ"),
        QStringLiteral("from ELEVES"),
        QStringLiteral("join ETUDES on ETUDES.ELEVE_ID = ELEVES.ELEVE_ID"),
        QStringLiteral("join CLASSE on CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE"),
        QStringLiteral("left join GRILLE on GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE and GRILLE.GRILLE_CODE = "
                       "ETUDES.GRILLE_CODE"),
        QStringLiteral("where ETUDES.ANNEE_SCOLAIRE = :iAnneeScolaire"),
        // The grid is optional for nursery and primary classes: a row without
        // one loads its pupil; a grid the school does not know still does not.
        QStringLiteral("and  (GRILLE.GRILLE_CODE IS NOT NULL OR ETUDES.GRILLE_CODE IS NULL OR "
                       "TRIM(ETUDES.GRILLE_CODE) = '')")};
    // For a past year every closed row is read and the choice is left to RemplaceLigne. Otherwise
    // a row marked TEMPORAIRE passes even beside an open one, but the open one is read after it
    // and takes its place.
    if (!anneePassee) {
        // A closed row counts only when its pupil has no open row in the same
        // year: an open row of another year must not hide a pupil who left.
        sql << QStringLiteral(
            "and  (ETUDES.DATE_SORTIE IS NULL OR NOT EXISTS (SELECT ETUD.ELEVE_ID FROM ETUDES ETUD WHERE "
            "ETUD.ELEVE_ID = ELEVES.ELEVE_ID AND ETUD.ANNEE_SCOLAIRE = ETUDES.ANNEE_SCOLAIRE AND "
            "ETUD.DATE_SORTIE IS NULL) OR ETUDES.TEMPORAIRE='O' )");
    }
    // Level "1" keeps the flagged rows and "2" the others. A null flag has to be tested apart, as
    // it is not equal to 0 in SQL. With another level no condition is added.
    if (GlobalParams.PRJ_FONDAM) {
        if (niveauFiltre == QLatin1String("1"))
            sql << QStringLiteral("and ETUDES.FLG_FONDAMENTAL = 1");
        else if (niveauFiltre == QLatin1String("2"))
            sql << QStringLiteral("and (ETUDES.FLG_FONDAMENTAL is null or ETUDES.FLG_FONDAMENTAL = 0)");
    }
    // A pupil's rows together, closed ones by latest exit first, open ones
    // last, each group in the order of creation: the same on every database.
    sql << QStringLiteral("order by ELEVES.ELEVE_ID, CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 1 ELSE 0 END, "
                          "ETUDES.DATE_SORTIE desc, ETUDES.ETUDE_ID");
    return sql;
}

// Fills cdsListeEleve with one row per pupil, in the order that ChargeClasses relies on to open
// each class.
void TEcole::ChargeListeEleves()
{
    TListeEleveDataset &cds = cdsListeEleve;
    // The former rows go first, so a read that fails does not leave the old list in place.
    cds.Close();
    // Read once, forward, straight into the rows: a pupil's values are not
    // held a second time by a dataset.
    TDatabase &db = *DataModule1->DBItm;
    // The dialect rewrites the text before the parameters are extracted, so the names found match
    // the statement that is really prepared.
    const SqlText::ParsedStatement parsed =
        SqlText::ParseParameters(db.Dialect().Rewrite(LignesListeEleves(AnneePassee, NiveauFiltre).join(u'\n')));
    QSqlQuery sql(db.Connection());
    db.Dialect().ConfigureQuery(sql);
    // Has to be set before the query is executed. Rows can then be read only once and in order,
    // which is all the loop below needs.
    sql.setForwardOnly(true);
    bool lu = sql.prepare(parsed.sql);
    // Every parameter receives the year, as it is the only one the statement names. A second
    // parameter would need its own binding here.
    for (qsizetype i = 0; lu && i < parsed.paramNames.size(); ++i)
        sql.addBindValue(AnneeScolaire);
    // When the preparation failed, exec is not tried and the error reported is that of the
    // preparation.
    if (!lu || !sql.exec())
        throw db.ErrorFrom(sql.lastError());
    const TLigneLue q{sql};

    std::vector<TListeEleveRow> rows;
    TTextesPartages partages;
    // An identifier of 0 in the very first row would equal this start value, hence the added test
    // for an empty list below.
    int previous = 0;
    while (sql.next()) {
        TListeEleveRow r;
        r.CLASSE_CODE = partages.Partage(q.Fields(0).AsString());
        r.SOUS_CLASSE = partages.Partage(q.Fields(1).AsString());
        r.GRILLE_CODE = partages.Partage(q.Fields(2).AsString());
        r.ANNEE = partages.Partage(q.Fields(3).AsString());
        r.NIVEAU = partages.Partage(q.Fields(4).AsString());
        r.TYPE_ENSEIGNEMENT = NombreOuZero(q.Fields(5).AsString());
        r.NOM = q.Fields(6).AsString();
        r.PRENOM = partages.Partage(q.Fields(7).AsString());
        r.NAISSANCE_DATE = q.Fields(8).AsDateTime();
        // The identifier is read as a floating number and rounded, since a plain cast would cut
        // 41.9999 down to 41.
        r.ELEVE_ID = static_cast<int>(qRound64(q.Fields(9).AsFloat()));
        r.DESCRIPTIF = partages.Partage(q.Fields(10).AsString());
        r.LIBELLE_OFFICIEL = partages.Partage(q.Fields(11).AsString());
        r.CODE_IMPLANTATION = partages.Partage(q.Fields(12).AsString());
        r.CTI_ID = q.Fields(13).AsString();
        r.SEXE_TYPE = partages.Partage(q.Fields(14).AsString());
        r.LIEU_NAISSANCE = partages.Partage(q.Fields(15).AsString());
        r.CODE_PAYS_NAIS = partages.Partage(q.Fields(16).AsString());
        r.CODE_NATIONALITE = partages.Partage(q.Fields(17).AsString());
        r.NISS = q.Fields(18).AsString();
        r.TELEPHONE = q.Fields(19).AsString();
        r.DATE_SORTIE = q.Fields(20).AsDateTime();
        r.DATE_LIBRE = q.Fields(21).AsDateTime();
        r.TEMPORAIRE = partages.Partage(q.Fields(22).AsString());
        r.SECTION = q.Fields(23).AsInteger();
        r.MATRICULE = q.Fields(24).AsString();
        r.NIVEAU_C3D = q.Fields(25).AsInteger();
        r.CODE_CARTE = q.Fields(26).AsString();
        r.MATRICULE_QUIO = q.Fields(27).AsString();
        r.CLASSE_CODE_DASPA = partages.Partage(q.Fields(28).AsString());
        r.GRILLE_CODE_DASPA = partages.Partage(q.Fields(29).AsString());
        r.SOUS_CLASSE_DASPA = partages.Partage(q.Fields(30).AsString());
        r.CODE_IMPLANTATION_DASPA = partages.Partage(q.Fields(31).AsString());
        r.DATE_INTEGRATION = q.Fields(32).AsDateTime();
        r.TYPE = partages.Partage(q.Fields(33).AsString());
        r.FORME = partages.Partage(q.Fields(34).AsString());
        r.PHASE_SP = partages.Partage(q.Fields(35).AsString());
        r.MATURITE = partages.Partage(q.Fields(36).AsString());
        r.CODE_INTEXT = partages.Partage(q.Fields(37).AsString());
        r.FLG_DFPC_6TQ = q.Fields(38).AsInteger();

        // One row per pupil: a further row replaces the one kept when it is
        // open (or closed at the end of August of a past year), else it goes.
        if (r.ELEVE_ID != previous || rows.empty()) {
            // Comparing with the previous identifier is enough, because the query orders by pupil
            // first. Without that order a pupil could be kept twice.
            previous = r.ELEVE_ID;
            rows.push_back(std::move(r));
        } else if (RemplaceLigne(r, AnneePassee, AnneeScolaire)) {
            // The whole row is replaced, so class, grid and exit date come from the same study.
            rows.back() = std::move(r);
        }
    }
    sql.finish();

    // The index: by site, class code, sub-class (or grid) and name.
    std::vector<QString> cles;
    // Each key is built once, not at each comparison of the sort. The character 1 between the
    // parts sorts before printable ones, so the parts compare one after the other: class "3" with
    // sub-class "B" comes before class "3A" with sub-class "A", whereas "3B" would come after
    // "3AA".
    cles.reserve(rows.size());
    std::vector<int> ordre(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ordre[i] = static_cast<int>(i);
        const TListeEleveRow &r = rows[i];
        cles.push_back(r.CODE_IMPLANTATION + QChar(1) + r.CLASSE_CODE + QChar(1) +
                       (ParGrille ? r.GRILLE_CODE : r.SOUS_CLASSE));
    }
    // Positions are sorted instead of rows, which are large. The identifier settles equal names,
    // so the order is the same at each load although std::sort does not keep the order of equals.
    std::sort(ordre.begin(), ordre.end(), [&](int a, int b) {
        if (const int c = cles[a].compare(cles[b]); c != 0)
            return c < 0;
        const TListeEleveRow &ra = rows[a];
        const TListeEleveRow &rb = rows[b];
        if (const int c = CompareTextLocale(ra.NOM, rb.NOM, Qt::CaseSensitive); c != 0)
            return c < 0;
        if (const int c = CompareTextLocale(ra.PRENOM, rb.PRENOM, Qt::CaseSensitive); c != 0)
            return c < 0;
        return ra.ELEVE_ID < rb.ELEVE_ID;
    });
    std::vector<TListeEleveRow> indexed;
    indexed.reserve(rows.size());
    // Each position occurs once in the list, so each row can be moved out of its place; the source
    // rows are not used afterwards.
    for (int i : ordre)
        indexed.push_back(std::move(rows[i]));
    cds.Fill(std::move(indexed));
    // States the order the rows already have. It must stay in step with the key and the comparison
    // above.
    cds.IndexFieldNames = ParGrille ? QStringLiteral("CODE_IMPLANTATION;CLASSE_CODE;GRILLE_CODE;NOM;PRENOM")
                                    : QStringLiteral("CODE_IMPLANTATION;CLASSE_CODE;SOUS_CLASSE;NOM;PRENOM");
}

// Turns the sorted rows into classes and pupils, then adds what depends on the complete list.
void TEcole::ChargeClasses()
{
    ChargeListeEleves();
    NbElevesPresents = NbElevesSortis = NbEleves = 0;
    const TListeEleveDataset &cds = cdsListeEleve;
    // Rows outside the chosen sites are left out only from 2020 on.
    const bool filtreSites = !CodeImplantationFiltre.isEmpty() && AnneeScolaire >= 2020;
    // Sites are compared in upper case. The site filter itself only switches the filtering on; the
    // sites let through come from the list, and with no list every row is left out from 2020 on.
    QSet<QString> sites;
    if (ListeImplantations)
        for (const QString &s : *ListeImplantations)
            sites.insert(s.toUpper());
    // The classes that already have a present pupil. NouvelEleve reads and updates this through
    // its last argument, to let only the first one choose the class's grid.
    QSet<const TClasse *> presentVus;
    QString current;
    bool first = true;
    for (const TListeEleveRow &row : cds.Rows) {
        if (!CodeImplantationFiltre.isEmpty() && !sites.contains(row.CODE_IMPLANTATION.toUpper()) &&
            filtreSites)
            continue;
        const QString key = Cle(row, ParGrille);
        // The separate flag opens a class for the first row even when its key is empty and so
        // equal to the initial value of current.
        if (first || key != current) {
            NouvelleClasse(row, key);
            current = key;
            first = false;
        }
        TClasse *classe = GetClasseByKey(key);
        bool vu = presentVus.contains(classe);
        NouvelEleve(row, classe, vu);
        if (vu)
            presentVus.insert(classe);
    }
    // Reception classes are keyed by sub-class, which has no counterpart when the classes are
    // grouped by grid.
    if (!ParGrille)
        AjouteClassesAccueil();
    MarqueElevesOrganisme();
}

// Opens a class from the first of its rows. The grid code taken here is provisional, as
// NouvelEleve may replace it with a present pupil's.
void TEcole::NouvelleClasse(const TListeEleveRow &row, const QString &key)
{
    TClasse *c = AjouteClasse(key, std::make_unique<TClasse>(this));
    c->Annee = row.ANNEE;
    c->ClasseCode = row.CLASSE_CODE;
    c->SousClasse = row.SOUS_CLASSE;
    c->GrilleCode = row.GRILLE_CODE;
    c->Descriptif = row.DESCRIPTIF;
    c->LibelleOfficiel = row.LIBELLE_OFFICIEL;
    c->CodeImplantation = row.CODE_IMPLANTATION;
    c->Niveau = NombreOuZero(row.NIVEAU);
    c->NiveauC3D = row.NIVEAU_C3D;
    // Only values from 0 to 255 survive this narrowing unchanged.
    c->TypeEnseignement = static_cast<std::uint8_t>(row.TYPE_ENSEIGNEMENT);
    // Either the option group of this one class code or the grid's own flag is enough to force
    // type 3, whatever CLASSE says.
    if ((c->ClasseCode == QLatin1String("1 DQ DFP 6") &&
         IsOptionDFPC6TQ(GetCodeOptionGrpGrille(c->ClasseCode, c->GrilleCode))) ||
        row.FLG_DFPC_6TQ == 1)
        c->TypeEnseignement = 3;
    // A section of 1 decides, or "TT" anywhere in the class code.
    c->Transition = row.SECTION == 1 || c->ClasseCode.contains(QLatin1String("TT"));
    if (ParGrille) {
        c->Libelle1 = c->ClasseCode + QLatin1Char(' ') + c->GrilleCode;
        c->Libelle2 = c->Libelle1;
    } else if (SourceInfoEleves == QStringLiteral("Siel (spécialisé)")) {
        c->Libelle1 = c->ClasseCode + QLatin1Char(' ') + c->GrilleCode;
    } else {
        // The label starts with the key, built before the default site below is applied: a class
        // without a site shows none in its label.
        c->Libelle1 = c->CleClasse + QStringLiteral(" - ") + LowestDigitInText(c->Annee) + c->GrilleCode;
        c->Libelle2 =
            c->ClasseCode + QLatin1Char(' ') + c->SousClasse + QStringLiteral(" - ") + c->GrilleCode;
    }
    // Done last and on the field only. The key keeps its empty site, so it still matches the one
    // Cle builds from the pupils' rows.
    if (c->CodeImplantation.isEmpty())
        c->CodeImplantation = QStringLiteral("A");
}

// Creates the pupil inside the class, which takes ownership, and keeps the counters of the year
// and of the class in step.
void TEcole::NouvelEleve(const TListeEleveRow &row, TClasse *classe, bool &presentVu)
{
    TEleve *e = classe->AjouteEleve(row.ELEVE_ID, std::make_unique<TEleve>(AnneeScolaire));
    e->Ecole = this;
    e->Classe = classe;
    e->Grille = Grilles->GetOrCreateGrille(row.CLASSE_CODE, row.GRILLE_CODE);
    // A class opened by a row without a grid takes the first grid met, even from a pupil who left.
    // It serves as long as no present pupil gives another.
    if (IsBlank(classe->GrilleCode) && !IsBlank(row.GRILLE_CODE))
        classe->GrilleCode = row.GRILLE_CODE;
    e->NOM = row.NOM;
    e->PRENOM = row.PRENOM;
    e->CTI_ID = row.CTI_ID;
    e->MATRICULE = row.MATRICULE;
    e->DATE_SORTIE = row.DATE_SORTIE;
    e->NAISSANCE_DATE = row.NAISSANCE_DATE;
    e->GRILLE_CODE = row.GRILLE_CODE;
    e->CLASSE_CODE = row.CLASSE_CODE;
    e->SOUS_CLASSE = row.SOUS_CLASSE;
    e->CODE_CARTE = row.CODE_CARTE;
    e->MATRICULE_QUIO = row.MATRICULE_QUIO;
    e->DATE_INTEGRATION = row.DATE_INTEGRATION;
    e->CLASSE_CODE_DASPA = row.CLASSE_CODE_DASPA;
    e->SOUS_CLASSE_DASPA = row.SOUS_CLASSE_DASPA;
    e->GRILLE_CODE_DASPA = row.GRILLE_CODE_DASPA;
    e->CODE_IMPLANTATION_DASPA = row.CODE_IMPLANTATION_DASPA;
    e->TYPE = row.TYPE;
    e->FORME = row.FORME;
    e->PHASE_SP = row.PHASE_SP;
    e->MATURITE = row.MATURITE;
    e->TEMPORAIRE = row.TEMPORAIRE == QLatin1String("O");

    // Needs DATE_SORTIE, copied above, and must precede the tests of FlgSortie that choose the
    // grid and the counter.
    e->MarqueSortie(GetDateFinAnnee());
    e->FlgDateLibre = row.DATE_LIBRE.Value() > 0;
    e->FlgInterne = row.CODE_INTEXT == QLatin1String("I");

    // The class's grid is the one of its first present pupil in name order.
    if (!e->FlgSortie && !presentVu) {
        // Set even when this pupil has no grid: a later present pupil then no longer changes the
        // class's grid.
        presentVu = true;
        if (!IsBlank(row.GRILLE_CODE))
            classe->GrilleCode = row.GRILLE_CODE;
    }

    // One text for every pupil of a phase, not one each.
    static const QString phases[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QString phase = e->PHASE_SP.trimmed();
    // Exactly these three values are shortened, which keeps the index between 0 and 2: for "P2",
    // '2' minus '1' is 1 and the text becomes "2". Another value stays as it was read, blanks
    // included.
    if (phase == QLatin1String("P1") || phase == QLatin1String("P2") || phase == QLatin1String("P3"))
        e->PHASE_SP = phases[phase.at(1).unicode() - u'1'];

    // A pupil goes into one counter or the other, so the total is the sum of the two. The class
    // counts only those present.
    if (e->FlgSortie) {
        ++NbElevesSortis;
    } else {
        ++NbElevesPresents;
        ++classe->NbElevesPresents;
    }
    ++NbEleves;

    tInfoEleve info;
    info.SetSexeType(row.SEXE_TYPE);
    info.LIEU_NAISSANCE = row.LIEU_NAISSANCE;
    info.CODE_PAYS_NAIS = row.CODE_PAYS_NAIS;
    info.CODE_NATIONALITE = row.CODE_NATIONALITE;
    info.NISS = row.NISS;
    info.TELEPHONE = row.TELEPHONE;
    e->SetInfo(info);
}

// Opens the reception classes that integrated pupils refer to and that no study row has opened.
// The pupils stay in their own class.
void TEcole::AjouteClassesAccueil()
{
    // The classes of the walk only: reception classes have no pupils.
    const int count = NbClasses();
    for (int i = 0; i < count; ++i) {
        // Stays valid while classes are added inside the loop, since the list may move its
        // pointers but not the classes they own.
        const TClasse *classe = m_classes[i].get();
        for (int s = 0; s < classe->NbEleves(); ++s) {
            const TEleve *e = classe->GetEleve(s);
            // Without a reception class code there is no class to open.
            if (!e->IsIntegre() || IsBlank(e->CLASSE_CODE_DASPA))
                continue;
            const QString key = e->CODE_IMPLANTATION_DASPA + e->CLASSE_CODE_DASPA + e->SOUS_CLASSE_DASPA;
            // Covers both a class loaded from the rows and one opened for an earlier pupil, so
            // several pupils of one reception class open it once.
            if (GetClasseByKey(key))
                continue;
            TClasse *accueil = AjouteClasse(key, std::make_unique<TClasse>(this));
            accueil->ClasseCode = e->CLASSE_CODE_DASPA;
            accueil->SousClasse = e->SOUS_CLASSE_DASPA;
            accueil->GrilleCode = e->GRILLE_CODE_DASPA;
            accueil->CodeImplantation = e->CODE_IMPLANTATION_DASPA;
            accueil->Libelle1 = key + QStringLiteral(" - ") + accueil->GrilleCode;
            accueil->Libelle2 = accueil->ClasseCode + QLatin1Char(' ') + accueil->SousClasse +
                                QStringLiteral(" - ") + accueil->GrilleCode;
        }
    }
}

void TEcole::MarqueElevesOrganisme()
{
    // Cleared for everyone first, so the flag ends up set only for pupils the query returns.
    for (const auto &classe : m_classes)
        for (int s = 0; s < classe->NbEleves(); ++s)
            classe->GetEleve(s)->FlgOrganisme = false;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID from INFO_ELEVE WHERE ORGANISME_ID<>0"));
    q.Open();
    // The query is not limited to this year, so it also returns pupils who are not loaded; these
    // give null and are skipped.
    for (q.First(); !q.Eof(); q.Next())
        if (TEleve *e = GetEleveById(q.Fields(0).AsInteger()))
            e->FlgOrganisme = true;
}
