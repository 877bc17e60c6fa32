/*
 * Holds the bank lines of a school year and recognises a credit that is already known. The select
 * that SetSQL builds from the filter fields feeds LoadItems, so each constructor fills those
 * fields before it calls Load. Duplicates are sought in two ways: FindSame searches the loaded
 * lines through a hash index, while IdentiteExtrait, LignesDejaStockees and DoublonsDuLot work on
 * the digest that WriteItem stores with the row. Both ways share the same helpers for cutting,
 * upper-casing and reference matching, so a change to one of these helpers moves both. The counts
 * and the payer's sum query the database and do not see unsaved changes to the loaded lines.
 */
#include "fees/Class_Extraits.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SqlValues.h"
#include "core/base/DateParsing.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <cmath>

namespace {

// Drives both LoadItems and WriteItem: a text column added here is read and written without
// further code. LoadItems pairs fields with members by position in this table.
const TMemberColumn<TExtrait, QString> kExtraitsTextes[] = {
    {"DONNEUR_ORDRE", &TExtrait::DONNEUR_ORDRE},     {"COMMUNICATION", &TExtrait::COMMUNICATION},
    {"NUM_CPT_DONNEUR", &TExtrait::NUM_CPT_DONNEUR}, {"AJOUTER_PAR", &TExtrait::AJOUTER_PAR},
    {"TRANSACTION_REF", &TExtrait::TRANSACTION_REF}, {"VERSION_QUIO", &TExtrait::VERSION_QUIO},
    {"NOM_FICHIER", &TExtrait::NOM_FICHIER},         {"NUM_COMPTE", &TExtrait::NUM_COMPTE},
};

// Texts are stored as they came, an empty one as the empty text: the
// account filter of FLG_LIMITA compares with the user's account, empty too.
QString ExtraitsTexteVide(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

void ExtraitsTexte(TField &field, const QString &text)
{
    field.SetAsString(ExtraitsTexteVide(text));
}

// First day (00:00) and last moment of a month of the school year; false
// for a number outside 1-16.
bool ExtraitsBornesMois(int anneeScolaire, int month, TDateTime &debut, TDateTime &fin)
{
    // On false, debut and fin keep what the caller gave, so the result must be tested before they
    // are used.
    int annee = 0, mois = 0;
    if (month >= 8 && month <= 12) {
        annee = anneeScolaire;
        mois = month;
    } else if (month >= 1 && month <= 7) {
        annee = anneeScolaire + 1;
        mois = month;
    } else if (month >= 13 && month <= 16) {
        annee = anneeScolaire + 1;
        // For the school year 2024, month 13 gives 13 - 5 = 8, August 2025, and 16 gives November
        // 2025; a plain 8 is August 2024.
        mois = month - 5;
    } else
        return false;
    debut = TDateTime::EncodeDate(annee, mois, 1);
    // An inclusive bound: ListByMonth and HasLinesInMonth compare with <=, so a line timed on the
    // last day still belongs to the month.
    fin = EndOfMonth(debut);
    return true;
}

QString ExtraitsMajuscules(const QString &text)
{
    return text.toUpper();
}

// COMMUNICATION has no width here: it is neither cut nor shortened before it is compared or
// hashed.
struct TLargeursExtraits
{
    int donneur = 0, compteDonneur = 0, reference = 0, compte = 0, fichier = 0, ajoutePar = 0, version = 0;
};

int ExtraitsLargeur(const char *colonne)
{
    const ColumnDef *c = Schema::FindColumn(QStringLiteral("EXTRAITS"), QLatin1String(colonne));
    // An unknown column, or one that is not a text, gives 0, which ExtraitsCoupe takes as no
    // limit.
    return c && c->type == ColType::Text ? c->size : 0;
}

// From the declared schema, read once it is registered; 0 leaves a text
// whole.
const TLargeursExtraits &ExtraitsLargeurs()
{
    // As long as the table is not registered, a call answers zeros and the next one tries again;
    // lues keeps those zeros from being taken as final.
    static TLargeursExtraits largeurs;
    static bool lues = false;
    if (!lues)
        if (Schema::FindTable(QStringLiteral("EXTRAITS"))) {
            // The order must follow the members of TLargeursExtraits: all are int, so two swapped
            // widths would still compile and cut the wrong columns.
            largeurs = {ExtraitsLargeur("DONNEUR_ORDRE"),   ExtraitsLargeur("NUM_CPT_DONNEUR"),
                        ExtraitsLargeur("TRANSACTION_REF"), ExtraitsLargeur("NUM_COMPTE"),
                        ExtraitsLargeur("NOM_FICHIER"),     ExtraitsLargeur("AJOUTER_PAR"),
                        ExtraitsLargeur("VERSION_QUIO")};
            lues = true;
        }
    return largeurs;
}

QString ExtraitsCoupe(const QString &text, int largeur)
{
    // size() counts UTF-16 units, which are at least as many as the characters, so a text within
    // the width in units surely fits.
    if (largeur <= 0 || text.size() <= largeur)
        return text;
    // Advances one character at a time, two units for a surrogate pair, so that a pair is not
    // split. With a width of 3, "a", a pair, "b", "c" (5 units) moves fin to 1, 3 and 4: "a", the
    // pair and "b" are kept.
    qsizetype fin = 0;
    for (int n = 0; n < largeur && fin < text.size(); ++n)
        fin += text.at(fin).isHighSurrogate() && fin + 1 < text.size() && text.at(fin + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return text.left(fin);
}

QString ExtraitsDonneur(const TExtrait &l)
{
    // Cutting a text already cut changes nothing, so a line gives the same result before and after
    // CoupeAuxColonnes.
    return ExtraitsMajuscules(ExtraitsCoupe(l.DONNEUR_ORDRE, ExtraitsLargeurs().donneur));
}

QString ExtraitsCompteDonneur(const TExtrait &l)
{
    return ExtraitsMajuscules(ExtraitsCoupe(l.NUM_CPT_DONNEUR, ExtraitsLargeurs().compteDonneur));
}

QString ExtraitsReference(const TExtrait &l)
{
    // Case counts here, unlike for the payer and the account. The cut must come before the trim:
    // with a width of 4, "  ABCD" gives "AB", as it does once the column has cut it, whereas
    // trimming first would give "ABCD".
    return ExtraitsCoupe(l.TRANSACTION_REF, ExtraitsLargeurs().reference).trimmed();
}

// An empty reference matches any, as in FindSame.
bool ExtraitsMemeReference(const QString &a, const QString &b)
{
    // Not an equality, so the reference cannot be part of a hash key: "A" meets the empty text and
    // the empty text meets "B", yet "A" does not meet "B".
    return a.isEmpty() || b.isEmpty() || a == b;
}

// The query unfolding a JSON array of texts bound to `parametre`.
QString ExtraitsListeTextes(TDatabase &db, const QString &parametre)
{
    // The whole list travels as one bound text, so the statement stays the same however many keys
    // are asked. `parametre` is pasted into the SQL: it must be a parameter's name with its colon,
    // not a value.
    if (db.Dialect().DialectKind() == SqlDialect::Kind::SQLite)
        return QStringLiteral("SELECT value FROM json_each(") + parametre + QLatin1Char(')');
    return QStringLiteral("SELECT value FROM json_array_elements_text(CAST(") + parametre +
           QStringLiteral(" AS JSON))");
}

} // namespace

// The digest is compared with those already in CLE_MOUVEMENT. Changing the fields, their order,
// the separator or the upper-casing would give new keys that no longer meet the stored ones.
QString CleMouvementExtrait(const TExtrait &line, bool communicationNormalisee)
{
    QString communication = line.COMMUNICATION;
    if (communicationNormalisee)
        communication.replace(QStringLiteral("++++++"), QStringLiteral("+++"));
    // The settings' account may be typed with blanks, a file's comes without.
    QString compte = ExtraitsMajuscules(ExtraitsCoupe(line.NUM_COMPTE, ExtraitsLargeurs().compte));
    compte.removeIf([](QChar c) { return c.isSpace(); });
    // To the millisecond, as the column keeps it.
    const qint64 ms = std::llround(line.DATE_VIREMENT.Value() * 86400000.0);
    // Separates the fields so that neighbours cannot run together: without it, "12" then "3" would
    // hash like "1" then "23".
    const QChar sep(0x1f);
    const QString texte = compte + sep + QString::number(ms) + sep + QString::number(line.MONTANT.Raw()) +
                          sep + ExtraitsCompteDonneur(line) + sep + ExtraitsMajuscules(communication) + sep +
                          ExtraitsDonneur(line);
    return QString::fromLatin1(QCryptographicHash::hash(texte.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void CoupeAuxColonnes(TExtrait &line)
{
    const TLargeursExtraits &w = ExtraitsLargeurs();
    line.DONNEUR_ORDRE = ExtraitsCoupe(line.DONNEUR_ORDRE, w.donneur);
    line.NUM_CPT_DONNEUR = ExtraitsCoupe(line.NUM_CPT_DONNEUR, w.compteDonneur);
    line.TRANSACTION_REF = ExtraitsCoupe(line.TRANSACTION_REF, w.reference);
    line.NUM_COMPTE = ExtraitsCoupe(line.NUM_COMPTE, w.compte);
    line.NOM_FICHIER = ExtraitsCoupe(line.NOM_FICHIER, w.fichier);
    line.AJOUTER_PAR = ExtraitsCoupe(line.AJOUTER_PAR, w.ajoutePar);
    line.VERSION_QUIO = ExtraitsCoupe(line.VERSION_QUIO, w.version);
}

TIdentiteExtrait IdentiteExtrait(const TExtrait &line)
{
    TIdentiteExtrait i;
    i.Cle = CleMouvementExtrait(line, false);
    // Without "++++++" both readings are the same text, so the digest is reused instead of being
    // computed twice.
    i.CleNormalisee =
        line.COMMUNICATION.contains(QStringLiteral("++++++")) ? CleMouvementExtrait(line, true) : i.Cle;
    i.Reference = ReferenceMouvementExtrait(line);
    return i;
}

QString ReferenceMouvementExtrait(const TExtrait &line)
{
    // The empty text, not NULL: NULLs never meet in a unique index.
    return ExtraitsTexteVide(ExtraitsReference(line));
}

// The result runs parallel to `identites`, same size and same order, with Id 0 where nothing was
// found. The search is not limited to a school year; AnneeScolaire tells where the row lies.
QList<TLigneDejaStockee> LignesDejaStockees(const QList<TIdentiteExtrait> &identites, TDatabase *db)
{
    if (!db)
        db = DataModule1->DBItm;
    QList<TLigneDejaStockee> trouvees(identites.size());
    if (identites.isEmpty())
        return trouvees;
    // Each line is asked under its text and under its text with "++++++"
    // read as "+++": FindSame's two ways.
    QStringList demandees;
    // The two keys of an identity are often equal and a batch may repeat a credit, so each key is
    // asked once. The list beside the set is what can be sliced into groups.
    QSet<QString> vues;
    for (const TIdentiteExtrait &i : identites)
        for (const QString &c : {i.Cle, i.CleNormalisee})
            if (!vues.contains(c)) {
                vues.insert(c);
                demandees << c;
            }
    struct TStockee
    {
        int id;
        int annee;
        QString reference;
    };
    // A key can have several rows, since only the key and the reference together are unique.
    QHash<QString, QList<TStockee>> stockees;
    // Bounds the size of one bound text: 1200 distinct keys are read in three rounds of 500, 500
    // and 200.
    constexpr qsizetype kParLecture = 500;
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT EXTRAIT_ID, ANNEE_SCOLAIRE, CLE_MOUVEMENT, REF_MOUVEMENT FROM EXTRAITS "
                       "WHERE CLE_MOUVEMENT IN (") +
        ExtraitsListeTextes(*db, QStringLiteral(":sCles")) + QLatin1Char(')'));
    for (qsizetype debut = 0; debut < demandees.size(); debut += kParLecture) {
        // Hexadecimal digests: nothing to escape in the JSON text.
        const QStringList groupe = demandees.mid(debut, kParLecture);
        q.Close();
        q.ParamByName(QStringLiteral("sCles"))
            .SetAsString(QStringLiteral("[\"") + groupe.join(QStringLiteral("\",\"")) +
                         QStringLiteral("\"]"));
        q.Open();
        // The positions follow the select's column list; a column inserted there shifts them.
        TField &id = q.Fields(0);
        TField &annee = q.Fields(1);
        TField &cle = q.Fields(2);
        TField &reference = q.Fields(3);
        for (; !q.Eof(); q.Next())
            stockees[cle.AsString()].append({id.AsInteger(), annee.AsInteger(), reference.AsString()});
    }
    if (stockees.isEmpty())
        return trouvees;
    // The select has no order, so the smallest identifier is picked here. With rows 41 (reference
    // "A") and 17 (reference "B") under one key, an identity with reference "A" gets 41 and one
    // without a reference gets 17.
    for (qsizetype n = 0; n < identites.size(); ++n) {
        const TIdentiteExtrait &i = identites[n];
        TLigneDejaStockee &t = trouvees[n];
        for (const QString &c : {i.Cle, i.CleNormalisee})
            for (const TStockee &s : stockees.value(c))
                if (ExtraitsMemeReference(i.Reference, s.reference) && (t.Id == 0 || s.id < t.Id))
                    t = {s.id, s.annee};
    }
    return trouvees;
}

// Files in `premieres` the lines that are not duplicates themselves, so an answer points to a line
// that will be kept. For one key with the references "A", empty and "B", the result is -1, 0, -1:
// the second line is not filed and so cannot tie "B" to "A".
QList<int> DoublonsDuLot(const QList<TIdentiteExtrait> &identites)
{
    QList<int> doublons(identites.size(), -1);
    QHash<QString, QList<int>> premieres;
    for (qsizetype j = 0; j < identites.size(); ++j) {
        const TIdentiteExtrait &l = identites[j];
        int trouvee = -1;
        // Earlier lines are filed under their own text, as rows are stored, and the normalised
        // reading is tried for the later line alone, as in FindSame.
        for (const QString &c : {l.CleNormalisee, l.Cle})
            for (int i : premieres.value(c))
                if (ExtraitsMemeReference(l.Reference, identites[i].Reference) &&
                    (trouvee < 0 || i < trouvee))
                    trouvee = i;
        doublons[j] = trouvee;
        if (trouvee < 0)
            premieres[l.Cle].append(int(j));
    }
    return doublons;
}

// Payer and payer account upper-cased, date and amount exact: the first five
// tests but the communication, which the normalisation makes two-sided.
struct TExtraits::TCleDoublon
{
    QString payer;
    QString account;
    double date = 0;
    std::int64_t amount = 0;

    // Goes through the same cut and upper-cased texts as the digest, so a long payer name from a
    // file meets its shortened stored form.
    static TCleDoublon Of(const TExtrait &l)
    {
        return {ExtraitsDonneur(l), ExtraitsCompteDonneur(l), l.DATE_VIREMENT.Value(), l.MONTANT.Raw()};
    }
    friend bool operator==(const TCleDoublon &a, const TCleDoublon &b)
    {
        return a.date == b.date && a.amount == b.amount && a.payer == b.payer && a.account == b.account;
    }
    // Must hash no field that operator== leaves out: two equal keys with different hashes would
    // not find each other and a duplicate would be missed.
    friend size_t qHash(const TCleDoublon &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.payer, k.account, k.date, static_cast<qint64>(k.amount));
    }
};

// The lines' indexes by key, in collection order. Items is open to callers,
// so the index is checked against its size and ends before each use (a
// constant-time check: an import searches once per line) and made again
// when they no longer match; each candidate is checked in full anyway.
struct TExtraits::TIndexDoublons
{
    QHash<TCleDoublon, QList<int>> parCle;
    qsizetype taille = 0;
    // Both pointers are compared as addresses and not followed, so they may outlast the lines they
    // came from.
    const TBaseObject *premier = nullptr;
    const TBaseObject *dernier = nullptr;

    bool Suit(const QList<TBaseObject *> &items) const
    {
        return items.size() == taille &&
               (taille == 0 || (items.first() == premier && items.last() == dernier));
    }
    // To be called with rising indexes from 0, without gaps: taille is derived from the index, and
    // FindSame relies on each list being in collection order to return the first match.
    void Ajoute(const TExtrait *l, int index)
    {
        parCle[TCleDoublon::Of(*l)].append(index);
        taille = index + 1;
        if (index == 0)
            premier = l;
        dernier = l;
    }
};

// Loads at once with no filter. A subclass cannot use this constructor, since the load would run
// before its filter is set.
TExtraits::TExtraits(int anneeScolaire, TDatabase *db) : TExtraits(anneeScolaire, db, true)
{
    Load();
}

// The unnamed flag merely selects this overload, which does not load. m_db is taken from the
// base's query, so the direct queries here use the same database as the load even when `db` is
// null.
TExtraits::TExtraits(int anneeScolaire, TDatabase *db, bool)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
}

// Defined here, where TIndexDoublons is complete: the unique_ptr that holds it cannot delete an
// incomplete type.
TExtraits::~TExtraits() = default;

// The filter is pasted after the year's condition, so it must begin with " and". Parameters are
// bound according to the names found in it: a filter that uses :dDebut must use :dApres too.
void TExtraits::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EXTRAITS WHERE ANNEE_SCOLAIRE = :iAnnee") + m_filtre +
                (m_ordre.isEmpty() ? QStringLiteral(" ORDER BY EXTRAIT_ID") : m_ordre);
    KeyField = QStringLiteral("EXTRAIT_ID");
    CounterName = QStringLiteral("EXTRAITS");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    if (m_filtre.contains(QLatin1String(":dDebut"))) {
        Query->ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(m_du));
        // The day after the last one, compared with <: for a period ending on 31 March the bound
        // is 1 April at 00:00, so every time of day on the 31st is included.
        Query->ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(m_au) + 1);
    }
    if (m_filtre.contains(QLatin1String(":sCompte")))
        Query->ParamByName(QStringLiteral("sCompte")).SetAsString(ExtraitsTexteVide(m_compteFiltre));
}

void TExtraits::LoadItems()
{
    // The index describes the lines held before this load; without it, the next FindSame builds a
    // new one.
    m_index.reset();
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("EXTRAIT_ID"));
    TField &date = q.FieldByName(QStringLiteral("DATE_VIREMENT"));
    TField &montant = q.FieldByName(QStringLiteral("MONTANT"));
    TField &ignore = q.FieldByName(QStringLiteral("FLG_IGNORE"));
    TField &ajout = q.FieldByName(QStringLiteral("DATE_AJOUT"));
    QList<TField *> textes;
    for (const auto &c : kExtraitsTextes)
        textes << &q.FieldByName(QLatin1String(c.name));
    for (; !q.Eof(); q.Next()) {
        auto *l = new TExtrait;
        // Appended before it is filled, so a read that throws does not leave the line outside the
        // collection.
        Items.append(l);
        l->Id = id.AsInteger();
        l->DATE_VIREMENT = date.IsNull() ? TDateTime() : date.AsDateTime();
        l->MONTANT = montant.IsNull() ? Currency() : montant.AsCurrency();
        l->FLG_IGNORE = FlagIsOne(ignore);
        l->DATE_AJOUT = ajout.IsNull() ? TDateTime() : ajout.AsDateTime();
        int i = 0;
        for (const auto &c : kExtraitsTextes)
            l->*c.member = textes[i++]->AsString();
    }
}

void TExtraits::WriteItem(int index)
{
    const TExtrait *l = GetItem(index);
    TQuery &q = *Query;
    for (const auto &c : kExtraitsTextes)
        ExtraitsTexte(q.FieldByName(QLatin1String(c.name)), l->*c.member);
    q.FieldByName(QStringLiteral("DATE_VIREMENT")).SetAsDateTime(l->DATE_VIREMENT);
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(l->MONTANT);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_AJOUT")), l->DATE_AJOUT);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_IGNORE")), l->FLG_IGNORE);
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    // Computed again at each write, so a corrected payer or amount changes the stored key with it.
    // The school year is not part of the key, which is why MoveToYear can leave it alone.
    q.FieldByName(QStringLiteral("CLE_MOUVEMENT")).SetAsString(CleMouvementExtrait(*l));
    q.FieldByName(QStringLiteral("REF_MOUVEMENT")).SetAsString(ReferenceMouvementExtrait(*l));
}

// Here a right is given in every case, any account other than meals or childcare falling under
// school fees; MoveToYear dereferences the result without testing it.
std::optional<TDroitEcriture> TExtraits::DroitEcriture() const
{
    int module = ModuleDroit::FraisScolaire;
    if (m_compte == TCompteDroit::Repas)
        module = ModuleDroit::Repas;
    else if (m_compte == TCompteDroit::Garderie)
        module = ModuleDroit::Garderie;
    return TDroitEcriture{.Module = module, .Compte = m_compte};
}

TExtrait *TExtraits::FindById(int id) const
{
    return FindItemById<TExtrait>(Items, id);
}

TExtrait *TExtraits::Add(TExtrait *line)
{
    // Must be asked before the base adds the line, since afterwards the sizes differ and the index
    // would look outdated.
    const bool suivi = m_index && m_index->Suit(Items);
    auto *l = static_cast<TExtrait *>(TDistributor::Add(line));
    // The index is extended only if the line landed at the end and is the only new one. Otherwise
    // it is left as it is and the next search rebuilds it. This spares an import that alternates
    // FindSame and Add a full rebuild per line.
    if (suivi && Count() == m_index->taille + 1 && Items.last() == l)
        m_index->Ajoute(l, Count() - 1);
    return l;
}

void TExtraits::IndexeDoublons() const
{
    if (m_index && m_index->Suit(Items))
        return;
    m_index = std::make_unique<TIndexDoublons>();
    m_index->parCle.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        m_index->Ajoute(GetItem(i), i);
}

// The receiving account is not tested, although the digest contains it: the same credit on two
// accounts matches here but has two different keys.
TExtrait *TExtraits::FindSame(const TExtrait &line) const
{
    IndexeDoublons();
    const auto it = m_index->parCle.constFind(TCleDoublon::Of(line));
    if (it == m_index->parCle.cend())
        return nullptr;
    // Normalises the given line alone. "++++++123++++++" finds a loaded "+++123+++" as well as its
    // own form, but "+++123+++" does not find a loaded "++++++123++++++".
    QString normalisee = line.COMMUNICATION;
    normalisee.replace(QStringLiteral("++++++"), QStringLiteral("+++"));
    normalisee = ExtraitsMajuscules(normalisee);
    const QString brute = ExtraitsMajuscules(line.COMMUNICATION);
    const QString reference = ExtraitsReference(line);
    for (int i : *it) {
        TExtrait *l = GetItem(i);
        // The key holds tests 1, 2, 3 and 5, checked again should a line have
        // changed since it was filed.
        if (!(TCleDoublon::Of(*l) == it.key()))
            continue;
        const QString communication = ExtraitsMajuscules(l->COMMUNICATION);
        if (communication != normalisee && communication != brute)
            continue;
        const QString autre = ExtraitsReference(*l);
        if (!reference.isEmpty() && !autre.isEmpty() && reference != autre)
            continue;
        return l;
    }
    return nullptr;
}

// The line returned belongs to the inner collection and lives as long as this object. That
// collection is not read again, so rows added to the previous year after the first call are not
// seen.
TExtrait *TExtraits::FindSameInPreviousYear(const TExtrait &line)
{
    if (!m_anneePrecedente)
        m_anneePrecedente = std::make_unique<TExtraits>(AnneeScolaire - 1, m_db);
    TExtrait *l = m_anneePrecedente->FindSame(line);
    if (l)
        l->FoundEarlier = true;
    return l;
}

bool TExtraits::GetDateRange(TDateTime &first, TDateTime &last) const
{
    first = last = TDateTime();
    for (int i = 0; i < Count(); ++i) {
        const TDateTime d = GetItem(i)->DATE_VIREMENT;
        // The first line sets both bounds: compared with the initial 0, `first` would stay at 0
        // for ordinary dates.
        if (i == 0 || d < first)
            first = d;
        if (i == 0 || d > last)
            last = d;
    }
    return true;
}

// The right is checked before anything changes, and the row is updated before the line is
// detached: Retire sets the Id to -1, and an UPDATE that throws leaves the line in the collection.
void TExtraits::MoveToYear(TExtrait *line, int year)
{
    if (!line)
        return;
    ExigeDroit(*DroitEcriture());
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("UPDATE EXTRAITS SET ANNEE_SCOLAIRE=:iAnnee WHERE EXTRAIT_ID=:iExtraitID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(year);
    q.ParamByName(QStringLiteral("iExtraitID")).SetAsInteger(line->Id);
    q.ExecSQL();
    // Detached, the line has no owner: the caller may still show it.
    Retire(line);
}

void TExtraits::Retire(TExtrait *line)
{
    // A line already retired is no longer in Items, so a second call does nothing; without this
    // test two unique_ptr would own it and delete it twice.
    if (!line || !Items.contains(line))
        return;
    Detach(line);
    m_detachees.emplace_back(line);
}

TDateTime TExtraits::LastDateOfCurrentYear() const
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select max(DATE_VIREMENT) from extraits where ANNEE_SCOLAIRE=:iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(GlobalParams.ANNEE);
    q.Open();
    // max() over no rows still returns one row, holding NULL, so testing Eof alone would not catch
    // a year without lines.
    return q.Eof() || q.Fields(0).IsNull() ? TDateTime() : q.Fields(0).AsDateTime();
}

// Adds the amounts of the bank lines, not those of the payments; the payment table serves to pick
// the lines of the pupil and fee.
Currency TExtraits::SumForPayerPupilFee(const QString &payer, int pupil, int feeId) const
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("select EXTRAITS.MONTANT from EXTRAITS,FRAIS_PAIEMENT where DONNEUR_ORDRE=:sDonneur"));
    q.SQL().Add(QStringLiteral(" and EXTRAITS.EXTRAIT_ID=FRAIS_PAIEMENT.EXTRAIT_ID"));
    q.SQL().Add(QStringLiteral(" and EXTRAITS.ANNEE_SCOLAIRE=:iAnnee"));
    q.SQL().Add(QStringLiteral(" and ELEVE_ID=:iEleve"));
    q.SQL().Add(QStringLiteral(" and FRAIS_ID=:iFrais"));
    q.ParamByName(QStringLiteral("sDonneur")).SetAsString(payer);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(pupil);
    q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(feeId);
    q.Open();
    // Summed here, in money: a server's SUM of NUMERIC may come back as a
    // floating value.
    Currency total;
    TField &montant = q.Fields(0);
    for (; !q.Eof(); q.Next())
        if (!montant.IsNull())
            total += montant.AsCurrency();
    return total;
}

// The list is emptied first, so an unknown month leaves it empty rather than with former results.
// Its pointers still belong to the collection.
void TExtraits::ListByMonth(int month, TExtraitList &list) const
{
    list.clear();
    TDateTime debut, fin;
    if (!ExtraitsBornesMois(AnneeScolaire, month, debut, fin))
        return;
    for (int i = 0; i < Count(); ++i) {
        TExtrait *l = GetItem(i);
        if (l->DATE_VIREMENT >= debut && l->DATE_VIREMENT <= fin)
            list.append(l);
    }
}

bool TExtraits::HasLinesInMonth(int month) const
{
    TDateTime debut, fin;
    if (!ExtraitsBornesMois(AnneeScolaire, month, debut, fin))
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TDateTime d = GetItem(i)->DATE_VIREMENT;
        if (d >= debut && d <= fin)
            return true;
    }
    return false;
}

// `condition` is pasted as SQL and must be empty or begin with " and". It may use :iAnnee again,
// as CountBookedLines does in its subquery, relying on the single binding by name.
int TExtraits::CountWhere(const QString &condition) const
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select count(*) from extraits where ANNEE_SCOLAIRE=:iAnnee") + condition);
    if (GlobalParams.FLG_LIMITA)
        q.SQL().Add(QStringLiteral(" and NUM_COMPTE=:sCompte"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    if (GlobalParams.FLG_LIMITA)
        q.ParamByName(QStringLiteral("sCompte")).SetAsString(ExtraitsTexteVide(CurrentUser.NumCompte));
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

int TExtraits::CountBookedLines() const
{
    QStringList tables = {QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT")};
    if (GlobalParams.PRJ_GARDERI)
        tables << QStringLiteral("GARDERIE_PAIEMENT");
    int total = 0;
    // The "in" test counts lines, not payments: a line split over three fee payments adds 1 for
    // that table. Ignored lines are left out by "is null", as the flag is stored as 1 or NULL.
    for (const QString &table : tables)
        total +=
            CountWhere(QStringLiteral(" and FLG_IGNORE is null and EXTRAIT_ID in (select EXTRAIT_ID from ") +
                       table + QStringLiteral(" where ANNEE_SCOLAIRE=:iAnnee)"));
    return total;
}

int TExtraits::CountUnignoredLines() const
{
    // With 120 lines of which 8 are ignored, this gives 112. Both counts apply the same account
    // limit, so the difference stays consistent.
    return CountWhere(QString()) - CountIgnoredLines();
}

int TExtraits::CountIgnoredLines() const
{
    return CountWhere(QStringLiteral(" and FLG_IGNORE =1"));
}

TExtraitsByDate::TExtraitsByDate(int anneeScolaire, TDateTime from, TDateTime to, TDatabase *db)
    : TExtraits(anneeScolaire, db, true)
{
    m_du = from;
    m_au = to;
    m_filtre = QStringLiteral(" and DATE_VIREMENT>=:dDebut and DATE_VIREMENT<:dApres");
    // The identifier settles ties between lines of the same date, which keeps the order stable
    // from one load to the next.
    m_ordre = QStringLiteral(" ORDER BY DATE_VIREMENT, EXTRAIT_ID");
    Load();
}

TExtraitsByNumCompte::TExtraitsByNumCompte(int anneeScolaire, const QString &account, TDatabase *db)
    : TExtraits(anneeScolaire, db, true)
{
    // No order is set, so SetSQL sorts by identifier. An empty account is bound as the empty text
    // and selects the lines stored without an account.
    m_compteFiltre = account;
    m_filtre = QStringLiteral(" and NUM_COMPTE=:sCompte");
    Load();
}

TExtraitsByDateAndNumCompte::TExtraitsByDateAndNumCompte(int anneeScolaire, TDateTime from, TDateTime to,
                                                         const QString &account, TDatabase *db)
    : TExtraits(anneeScolaire, db, true)
{
    m_du = from;
    m_au = to;
    m_compteFiltre = account;
    // The parameter names must be spelled as in SetSQL, which searches this text for :dDebut and
    // :sCompte to know what to bind.
    m_filtre =
        QStringLiteral(" and DATE_VIREMENT>=:dDebut and DATE_VIREMENT<:dApres and NUM_COMPTE=:sCompte");
    m_ordre = QStringLiteral(" ORDER BY DATE_VIREMENT, EXTRAIT_ID");
    Load();
}
