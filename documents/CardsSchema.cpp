/*
 * Declares the table CARTE to the schema registry and supplies its rows, one per element of the
 * student card with its place, size and font. RegisterCardsSchema hands over two modules. The
 * first seeds rows 1 to 20 from kCardDefaultRows, then moves four elements of a layout that still
 * matches kCardOldSeedPlaces; the second, tied to a project setting, copies those rows to a second
 * layout. Both layouts share the table and are told apart by FLG_FONDAMENTAL, 0 or 1. The inserts
 * leave existing ids alone, so they can run again over a school's own layout.
 */
#include "documents/CardsSchema.h"

#include "core/CoreSchema.h"
#include "core/DatabaseUpgrade.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <iterator>

namespace {

// The delivered labels hold accented letters, so the literals are read as UTF-8; a Latin-1 reading
// would turn "é" into two characters.
QString CardsTexte(const char *text)
{
    return QString::fromUtf8(text);
}

// The layout delivered with the program (millimetres, points).
struct TCardDefaultRow
{
    // More than a key: SeedCardDefaultRows takes 5 and up as labels with a font and gives 13 the
    // school year, so renumbering a row changes what it receives.
    int id;
    const char *code;
    const char *libelle;
    const char *type;
    int haut, larg, posX, posY, bdLong, fontSize;
    const char *bold;    // nullptr: NULL
    const char *visible; // nullptr: NULL
};

// The places fit together on a card of 84 by 54. The photo starts at 1 and is 33 wide, so it ends
// at 34 and the text column begins at 35; it is 44 high and ends at 45, just above the bar code at
// 46. Check the neighbours when moving an element.
constexpr TCardDefaultRow kCardDefaultRows[] = {
    {1, "CARTE", "Carte", "0", 54, 84, 0, 0, 0, 0, nullptr, nullptr},
    {2, "BACKGROUND", "Arrière-plan", "0", 54, 84, 0, 0, 0, 7, "0", "0"},
    {3, "CODEBAR", "Code à barre", "0", 6, 38, 5, 46, 0, 0, nullptr, "1"},
    {4, "PHOTO", "Photo", "0", 44, 33, 1, 1, 0, 0, nullptr, "1"},
    {5, "NOM", "Nom", "0", 0, 0, 35, 13, 30, 10, "0", "1"},
    {6, "PRENOM", "Prénom", "0", 0, 0, 35, 18, 30, 10, "0", "1"},
    {7, "CLASSE", "Classe", "0", 0, 0, 35, 24, 11, 10, "0", "1"},
    {8, "ECOLE", "Ecole", "0", 0, 0, 35, 1, 40, 8, "1", "1"},
    {9, "LIBCARTE", "CARTE D'ETUDIANT", "0", 0, 0, 35, 41, 15, 10, "1", "1"},
    {10, "LANGUE", "Langue", "0", 0, 0, 68, 24, 5, 10, "0", "0"},
    {11, "SORTIE", "Sortie", "0", 0, 0, 35, 36, 20, 9, "1", "1"},
    {12, "LIBELLE2", "Libellé Libre 2", "1", 0, 0, 59, 7, 0, 10, "0", "0"},
    {13, "LIBELLE1", "Libellé Libre 1", "1", 0, 0, 35, 7, 0, 8, "0", "1"},
    {14, "RELIGION", "Choix Philosophique", "0", 0, 0, 45, 30, 1, 10, "0", "0"},
    {15, "NUM_ELEVE", "Matricule", "0", 0, 0, 35, 30, 7, 10, "0", "1"},
    {16, "ADRESSE", "Adresse de l'élève", "0", 0, 0, 35, 19, 40, 7, "0", "0"},
    {17, "CP", "CP élève", "0", 0, 0, 35, 23, 5, 7, "0", "0"},
    {18, "LOCALITE", "Localité élève", "0", 0, 0, 42, 23, 35, 7, "0", "0"},
    {19, "ANNEE_SCOL", "Année scolaire", "0", 0, 0, 10, 10, 12, 7, "0", "0"},
    {20, "RESPONSABL", "Responsable de l'élève", "0", 0, 0, 35, 19, 30, 7, "0", "0"},
};

// The free text LIBELLE1 starts with: the school year of the settings.
QString CardsDefaultYearText(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("ANNEE"));
    q.Open();
    // Stays false when PARAM has no ANNEE row, and toInt leaves it false for blank or non-numeric
    // text, so these cases share the fallback label with a year of 0 or less. A stored "2024"
    // gives "2024 - 2025".
    bool ok = false;
    const int year = q.IsEmpty() ? 0 : q.Fields(0).AsString().trimmed().toInt(&ok);
    if (!ok || year <= 0)
        return CardsTexte("Année scolaire");
    return QStringLiteral("%1 - %2").arg(year).arg(year + 1);
}

void SeedCardDefaultRows(TDatabase &db)
{
    const QString yearText = CardsDefaultYearText(db);
    TQuery q(&db);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO CARTE (CARTE_ID, CODE, LIBELLE, COMPO_TYPE, COMPO_HAUT, COMPO_LARG, COMPO_POSX, "
        "COMPO_POSY, BD_LONG, FONT_NAME, FONT_SIZE, FONT_BOLD, FONT_ITAL, FONT_UNDE, VISIBLE, CUSTOM_LIBELLE, "
        "FONT_COLOR, FLG_FONDAMENTAL) "
        "SELECT :iId, :sCode, :sLibelle, :sType, :iHaut, :iLarg, :iPosX, :iPosY, :iBdLong, :sFont, :iSize, "
        ":sBold, :sItal, :sUnde, :sVisible, :sCustom, 0, 0"));
    // The values come from a SELECT so that the insert can carry this condition: an id already in
    // the table adds nothing, and a row the school changed keeps its values.
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM CARTE WHERE CARTE_ID = :iId)"));
    // One query serves the whole table and its parameters keep their values between runs, so a
    // null has to be cleared explicitly or the row would take the previous row's flag.
    auto flag = [&q](const char *param, const char *value) {
        if (value)
            q.ParamByName(QLatin1String(param)).SetAsString(QLatin1String(value));
        else
            q.ParamByName(QLatin1String(param)).Clear();
    };
    for (const TCardDefaultRow &r : kCardDefaultRows) {
        const bool label = r.id >= 5;
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(r.id);
        q.ParamByName(QStringLiteral("sCode")).SetAsString(CardsTexte(r.code));
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(CardsTexte(r.libelle));
        q.ParamByName(QStringLiteral("sType")).SetAsString(CardsTexte(r.type));
        q.ParamByName(QStringLiteral("iHaut")).SetAsInteger(r.haut);
        q.ParamByName(QStringLiteral("iLarg")).SetAsInteger(r.larg);
        q.ParamByName(QStringLiteral("iPosX")).SetAsInteger(r.posX);
        q.ParamByName(QStringLiteral("iPosY")).SetAsInteger(r.posY);
        q.ParamByName(QStringLiteral("iBdLong")).SetAsInteger(r.bdLong);
        if (label)
            q.ParamByName(QStringLiteral("sFont")).SetAsString(QStringLiteral("Tahoma"));
        else
            q.ParamByName(QStringLiteral("sFont")).Clear();
        q.ParamByName(QStringLiteral("iSize")).SetAsInteger(r.fontSize);
        flag("sBold", r.bold);
        // Bold doubles as the sign that a row has font styles: where it is null, italic and
        // underline are null too, otherwise both start at "0".
        flag("sItal", r.bold ? "0" : nullptr);
        flag("sUnde", r.bold ? "0" : nullptr);
        flag("sVisible", r.visible);
        // LIBELLE1 is the one row that starts with a text. Without the clear below, row 14 and the
        // following ones would inherit the year from row 13.
        if (r.id == 13)
            q.ParamByName(QStringLiteral("sCustom")).SetAsString(yearText);
        else
            q.ParamByName(QStringLiteral("sCustom")).Clear();
        q.ExecSQL();
    }
}

// The first layout's bar code (26 mm) was too narrow to be read, and the
// school's name too wide for its zone: a layout still holding those rows as
// first delivered takes the new places. A row the school moved or resized
// is its own, and then the whole layout stays.
struct TCardOldSeedPlace
{
    const char *code;
    int haut, larg, posX, posY, fontSize;
};
// CARTE is listed although its size is the same in both tables: a school that resized the card has
// a layout of its own, which the new places might not suit.
constexpr TCardOldSeedPlace kCardOldSeedPlaces[] = {
    {"CARTE", 54, 84, 0, 0, 0},
    {"CODEBAR", 6, 26, 6, 46, 0},
    {"LIBCARTE", 0, 0, 39, 45, 10},
    {"SORTIE", 0, 0, 35, 37, 9},
    {"ECOLE", 0, 0, 35, 1, 10},
};

// Counts the row at each old place in the layout chosen by flag and gives up at the first place
// not found exactly once. A moved, resized or deleted row counts 0, and so does one with NULL in a
// compared column, since = does not match NULL. Without a second layout, flag 1 therefore gives
// false.
bool CardLayoutHoldsOldSeed(TDatabase &db, int flag)
{
    for (const TCardOldSeedPlace &p : kCardOldSeedPlaces) {
        TQuery q(&db);
        q.SQL().Add(QStringLiteral(
            "SELECT COUNT(*) FROM CARTE WHERE CODE = :sCode AND FLG_FONDAMENTAL = :iFlg AND COMPO_HAUT = :iHaut "
            "AND COMPO_LARG = :iLarg AND COMPO_POSX = :iPosX AND COMPO_POSY = :iPosY AND FONT_SIZE = :iSize"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(p.code));
        q.ParamByName(QStringLiteral("iFlg")).SetAsInteger(flag);
        q.ParamByName(QStringLiteral("iHaut")).SetAsInteger(p.haut);
        q.ParamByName(QStringLiteral("iLarg")).SetAsInteger(p.larg);
        q.ParamByName(QStringLiteral("iPosX")).SetAsInteger(p.posX);
        q.ParamByName(QStringLiteral("iPosY")).SetAsInteger(p.posY);
        q.ParamByName(QStringLiteral("iSize")).SetAsInteger(p.fontSize);
        q.Open();
        if (q.Fields(0).AsInteger() != 1)
            return false;
    }
    return true;
}

// The two layouts are tested separately, so changes in one do not hold back the other. After the
// update CODEBAR is 38 wide, the test for 26 fails, and another run leaves the layout alone.
void WidenOldSeedBarcode(TDatabase &db)
{
    for (int flag : {0, 1}) {
        if (!CardLayoutHoldsOldSeed(db, flag))
            continue;
        for (const TCardDefaultRow &r : kCardDefaultRows) {
            const QLatin1String code(r.code);
            // Leaves CODEBAR, ECOLE, LIBCARTE and SORTIE, which take the values a new installation
            // gets. They move together: the widened bar code reaches from 5 to 43 across, where
            // LIBCARTE at its old place, 39 across and 45 down, would run into it.
            if (code == QLatin1String("CARTE") ||
                std::none_of(std::begin(kCardOldSeedPlaces), std::end(kCardOldSeedPlaces),
                             [&code](const TCardOldSeedPlace &p) { return code == QLatin1String(p.code); }))
                continue;
            TQuery q(&db);
            q.SQL().Add(QStringLiteral("UPDATE CARTE SET COMPO_HAUT = :iHaut, COMPO_LARG = :iLarg, COMPO_POSX = "
                                       ":iPosX, COMPO_POSY = :iPosY, FONT_SIZE = :iSize WHERE CODE = :sCode AND FLG_FONDAMENTAL = :iFlg"));
            q.ParamByName(QStringLiteral("iHaut")).SetAsInteger(r.haut);
            q.ParamByName(QStringLiteral("iLarg")).SetAsInteger(r.larg);
            q.ParamByName(QStringLiteral("iPosX")).SetAsInteger(r.posX);
            q.ParamByName(QStringLiteral("iPosY")).SetAsInteger(r.posY);
            q.ParamByName(QStringLiteral("iSize")).SetAsInteger(r.fontSize);
            q.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(r.code));
            q.ParamByName(QStringLiteral("iFlg")).SetAsInteger(flag);
            q.ExecSQL();
        }
    }
}

void SeedAndUpgradeCardRows(TDatabase &db)
{
    SeedCardDefaultRows(db);
    WidenOldSeedBarcode(db);
}

// Rows 1 to 20 copied as CARTE_ID + 49 for the fundamental layout.
void CopyFundamentalCardRows(TDatabase &db)
{
    // The rows are copied as they stand at that moment, with the school's own changes, not from
    // the delivered defaults. The test on F works row by row, so missing copies are added and
    // existing ones keep their values.
    TQuery q(&db);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO CARTE (CARTE_ID, CODE, LIBELLE, COMPO_TYPE, COMPO_HAUT, COMPO_LARG, COMPO_POSX, "
        "COMPO_POSY, BD_CHAMP, BD_LONG, FONT_NAME, FONT_SIZE, FONT_BOLD, FONT_ITAL, FONT_UNDE, VISIBLE, "
        "CUSTOM_LIBELLE, FONT_COLOR, FLG_FONDAMENTAL) "
        "SELECT C.CARTE_ID + 49, C.CODE, C.LIBELLE, C.COMPO_TYPE, C.COMPO_HAUT, C.COMPO_LARG, C.COMPO_POSX, "
        "C.COMPO_POSY, C.BD_CHAMP, C.BD_LONG, C.FONT_NAME, C.FONT_SIZE, C.FONT_BOLD, C.FONT_ITAL, C.FONT_UNDE, "
        "C.VISIBLE, C.CUSTOM_LIBELLE, C.FONT_COLOR, 1 FROM CARTE C "
        "WHERE C.CARTE_ID BETWEEN :iFirst AND :iLast "
        "AND NOT EXISTS (SELECT 1 FROM CARTE F WHERE F.CARTE_ID = C.CARTE_ID + 49)"));
    q.ParamByName(QStringLiteral("iFirst")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("iLast")).SetAsInteger(20);
    q.ExecSQL();
}

} // namespace

void RegisterCardsSchema()
{
    // The core schema goes first: the seed reads PARAM, a table this module uses without declaring
    // it.
    RegisterCoreSchema();
    const auto S = CardsTexte;
    SchemaModule m;
    m.name = S("cards");
    m.version = 2; // 2: the delivered bar code widened to 38 mm, the zones around it moved
    m.tables.push_back({S("CARTE"),
                        {Text(S("CODE"), 10, true), Text(S("LIBELLE"), 25, true), Text(S("COMPO_TYPE"), 15),
                         Int(S("COMPO_HAUT")), Int(S("COMPO_LARG")), Int(S("COMPO_POSX")), Int(S("COMPO_POSY")),
                         Text(S("BD_CHAMP"), 15), Int(S("BD_LONG")), Text(S("FONT_NAME"), 15), Int(S("FONT_SIZE")),
                         Text(S("FONT_BOLD"), 1), Text(S("FONT_ITAL"), 1), Text(S("FONT_UNDE"), 1),
                         Text(S("VISIBLE"), 1), Text(S("CUSTOM_LIBELLE"), 25), Int(S("FONT_COLOR")),
                         Int(S("CARTE_ID"), true), Int(S("FLG_FONDAMENTAL"))},
                        {S("CARTE_ID")},
                        {{S("FLG_FONDAMENTAL")}}});
    m.seed = SeedAndUpgradeCardRows;
    Schema::Register(std::move(m));

    // Applied once the school switches its second layout on; the rows it
    // copies stay when the setting goes off again.
    SchemaModule fo;
    // This module declares no table. It works on CARTE and on the rows seeded by the module above,
    // so it is registered after it.
    fo.name = S("cards-fondamental");
    fo.version = 1;
    fo.enabled = [](TDatabase &db) { return ProjectSwitchedOn(db, QStringLiteral("PRJ_CAR_FO")); };
    fo.seed = CopyFundamentalCardRows;
    Schema::Register(std::move(fo));
}
