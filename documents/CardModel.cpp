/*
 * Loads and saves the layout of the pupil card, and supplies the settings, pupil data and texts
 * that fill it. A component is read with LoadCardComponent, and the designer keeps what it showed
 * in a TCardLayoutShown; SaveCardLayout passes those values along with the new ones to
 * MajConditionnee, and renews them once the transaction is committed. For filling cards,
 * ReadCardSettings and LoadCardPupilData fetch the data in bulk, and CardLabelValue turns a
 * component code into the text for one pupil. WriteCardLog then records the cards in the pupils'
 * documents.
 */
#include "documents/CardModel.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>
#include <algorithm>

namespace {

const QString kCardCrLf = QStringLiteral("\r\n");

// Only "1", with or without blanks around it, counts as on; any other text is off.
bool CardFlagOn(const TField &field)
{
    return field.AsString().trimmed() == QLatin1String("1");
}

// The pupils' identifiers as an IN list: integers only, so written out.
QString CardIdList(const std::vector<int> &ids, size_t from, size_t to)
{
    // Takes the positions from `from` up to but not including `to`, so consecutive chunks neither
    // overlap nor leave a gap.
    QStringList parts;
    parts.reserve(int(to - from));
    for (size_t i = from; i < to; ++i)
        parts << QString::number(ids[i]);
    return parts.join(QLatin1Char(','));
}

} // namespace

const QStringList &CardComponentCodes()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList codes = {
        QStringLiteral("BACKGROUND"), QStringLiteral("CODEBAR"),    QStringLiteral("PHOTO"),
        QStringLiteral("NOM"),        QStringLiteral("PRENOM"),     QStringLiteral("CLASSE"),
        QStringLiteral("ECOLE"),      QStringLiteral("RELIGION"),   QStringLiteral("SORTIE"),
        QStringLiteral("LANGUE"),     QStringLiteral("ANNEE_SCOL"), QStringLiteral("LIBCARTE"),
        QStringLiteral("LIBELLE1"),   QStringLiteral("LIBELLE2"),   QStringLiteral("NUM_ELEVE"),
        QStringLiteral("ADRESSE"),    QStringLiteral("CP"),         QStringLiteral("LOCALITE"),
        QStringLiteral("RESPONSABL"),
    };
    return codes;
}

bool IsCardPictureCode(const QString &code)
{
    return code == QLatin1String("BACKGROUND") || code == QLatin1String("CODEBAR") ||
           code == QLatin1String("PHOTO");
}

int CardLayoutFlag(bool fondamental)
{
    // The && terms bind before the ?: operator. The second layout, 1, needs a fondamental pupil,
    // an open data module and the two-layouts setting; in any other case the answer is 0, and the
    // settings are not read for a pupil who is not fondamental.
    return fondamental && DataModule1 && ReadCardSettings(*DataModule1->DBItm).deuxModeles ? 1 : 0;
}

// If several rows share the code and flag, the one with the lowest CARTE_ID is used. When there is
// none, the user is warned and the result carries the label "-1", which is how a caller can tell
// it from a loaded component.
TInfoComposant LoadCardComponent(TDatabase &db, int flag, const QString &code)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT * FROM CARTE WHERE FLG_FONDAMENTAL = :iFlg AND CODE = :sCode "
                               "ORDER BY CARTE_ID"));
    q.ParamByName(QStringLiteral("iFlg")).SetAsInteger(flag);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    TInfoComposant info;
    if (q.IsEmpty()) {
        ShowWarning(QStringLiteral("Impossible de localiser le composant : ") + code + kCardCrLf +
                    QStringLiteral("dans la base de données."));
        info.Libelle = QStringLiteral("-1");
        return info;
    }
    // Returns a reference to a field of `q`, to be used only while the query is alive.
    auto field = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
    // Kind 0 is for the pictures and the card itself, kind 1 for texts. CardColumns relies on it
    // to choose between writing a size and writing a font.
    info.Kind = IsCardPictureCode(code) || code == QLatin1String("CARTE") ? 0 : 1;
    info.Libelle = field("LIBELLE").AsString();
    info.PosX = field("COMPO_POSX").AsInteger();
    info.PosY = field("COMPO_POSY").AsInteger();
    info.Largeur = field("COMPO_LARG").AsInteger();
    info.Hauteur = field("COMPO_HAUT").AsInteger();
    info.FontSize = field("FONT_SIZE").AsInteger();
    info.FontColor = field("FONT_COLOR").AsInteger();
    // Three columns are packed into one set of bits here; CardColumns takes them apart again for
    // the save.
    info.FontStyle = std::uint8_t((CardFlagOn(field("FONT_BOLD")) ? kCardFontBold : 0) |
                                  (CardFlagOn(field("FONT_ITAL")) ? kCardFontItalic : 0) |
                                  (CardFlagOn(field("FONT_UNDE")) ? kCardFontUnderline : 0));
    info.Visible = CardFlagOn(field("VISIBLE"));
    info.IsCustom = CardFlagOn(field("COMPO_TYPE"));
    info.CustomLibelle = field("CUSTOM_LIBELLE").AsString();
    info.BdLong = field("BD_LONG").AsInteger();
    // PHOTO is the one picture code left out, so its proportions are kept.
    info.IgnoreRatio = code == QLatin1String("BACKGROUND") || code == QLatin1String("CODEBAR");
    return info;
}

namespace {

// The columns a save writes for one component, as the designer names them.
QList<TColonneAffichee> CardColumns(const QString &code, const TInfoComposant &shown, const TInfoComposant &now)
{
    // Each column carries the value that was shown and the one to write, with a name for the user
    // made of the component code and a word, such as "PHOTO (largeur)".
    const auto entier = [&code](const char *col, const char *nom, int avant, int apres) {
        return TColonneAffichee{QLatin1String(col), code + QStringLiteral(" (%1)").arg(QString::fromUtf8(nom)),
                                avant, apres};
    };
    // Same as above for an on/off column, marked so that it is compared as a flag and not as plain
    // text or a number.
    const auto drapeau = [&code](const char *col, const char *nom, bool avant, bool apres) {
        return TColonneAffichee{QLatin1String(col), code + QStringLiteral(" (%1)").arg(QString::fromUtf8(nom)),
                                avant, apres, TComparaison::Drapeau};
    };
    QList<TColonneAffichee> cols{entier("COMPO_POSX", "position horizontale", shown.PosX, now.PosX),
                                 entier("COMPO_POSY", "position verticale", shown.PosY, now.PosY),
                                 drapeau("VISIBLE", "visible", shown.Visible, now.Visible)};
    // A picture has a size but no font: it leaves here, and its font columns are not touched.
    if (now.Kind == 0) {
        cols << entier("COMPO_LARG", "largeur", shown.Largeur, now.Largeur)
             << entier("COMPO_HAUT", "hauteur", shown.Hauteur, now.Hauteur);
        return cols;
    }
    const auto style = [](const TInfoComposant &i, std::uint8_t bit) { return (i.FontStyle & bit) != 0; };
    cols << entier("FONT_SIZE", "taille", shown.FontSize, now.FontSize)
         << entier("FONT_COLOR", "couleur", shown.FontColor, now.FontColor)
         << drapeau("FONT_BOLD", "gras", style(shown, kCardFontBold), style(now, kCardFontBold))
         << drapeau("FONT_ITAL", "italique", style(shown, kCardFontItalic), style(now, kCardFontItalic))
         << drapeau("FONT_UNDE", "souligné", style(shown, kCardFontUnderline), style(now, kCardFontUnderline));
    // The text is written for a custom component only, cut to its first 25 characters.
    if (now.IsCustom)
        cols << TColonneAffichee{QStringLiteral("CUSTOM_LIBELLE"), code + QStringLiteral(" (texte)"),
                                 shown.CustomLibelle, now.CustomLibelle.left(25)};
    return cols;
}

QList<std::pair<QString, QVariant>> CardKey(const QString &code, int flag)
{
    // The code alone is not enough, as each layout has its own row for the same component.
    return {{QStringLiteral("CODE"), code}, {QStringLiteral("FLG_FONDAMENTAL"), flag}};
}

QList<std::pair<QString, QVariant>> ParamKey(const char *code)
{
    return {{QStringLiteral("CODE_PARAM"), QLatin1String(code)}};
}

} // namespace

void ReadCardSettingsShown(TDatabase &db, TCardLayoutShown &shown)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM WHERE CODE_PARAM IN ('FRMT_CARTE', "
                               "'COL_SORTIE')"));
    // Cleared first, so that a setting without a row ends up empty instead of keeping its former
    // value. The texts are stored as read, to serve as the shown values of a later save.
    shown.formatCarte.clear();
    shown.couleurSortie.clear();
    for (q.Open(); !q.Eof(); q.Next())
        (q.Fields(0).AsString().trimmed() == QLatin1String("FRMT_CARTE") ? shown.formatCarte : shown.couleurSortie) =
            q.Fields(1).AsString();
}

void SaveCardLayout(TDatabase &db, int flag, int cardWidth, int cardHeight,
                    const std::vector<TCardComponentSave> &components, const TCardSettingsChange &settings,
                    TCardLayoutShown &shown)
{
    // Comes before the transaction opens, so an exception from it leaves nothing to roll back.
    ExigeDroit();
    const QString carte = QStringLiteral("CARTE");
    // A working copy: `shown` itself changes only after the commit, so that a save that fails
    // leaves it matching the rows as they still are.
    std::vector<TCardComponentSave> saved = shown.components;
    db.StartTransaction();
    try {
        // The size of the card lives in its own row, under the code CARTE, beside those of the
        // components.
        MajConditionnee(carte, CardKey(carte, flag),
                        {{QStringLiteral("COMPO_LARG"), QStringLiteral("CARTE (largeur)"), shown.cardWidth, cardWidth},
                         {QStringLiteral("COMPO_HAUT"), QStringLiteral("CARTE (hauteur)"), shown.cardHeight,
                          cardHeight}});
        for (const TCardComponentSave &c : components) {
            const auto vu = std::find_if(saved.begin(), saved.end(),
                                         [&c](const TCardComponentSave &s) { return s.code == c.code; });
            // A component the designer did not load has no row to write.
            if (vu == saved.end())
                continue;
            MajConditionnee(carte, CardKey(c.code, flag), CardColumns(c.code, vu->info, c.info));
            // Updates the copy at once, so if the same code came twice in `components` the second
            // would be compared with the first one's values.
            vu->info = c.info;
        }
        // An optional without a value means the setting was not changed, and its row is left
        // alone.
        if (settings.formatCarte)
            MajConditionnee(QStringLiteral("PARAM"), ParamKey("FRMT_CARTE"),
                            {{QStringLiteral("VALEUR"), QStringLiteral("Format d'impression"), shown.formatCarte,
                              *settings.formatCarte}});
        if (settings.couleurSortie)
            MajConditionnee(QStringLiteral("PARAM"), ParamKey("COL_SORTIE"),
                            {{QStringLiteral("VALEUR"), QStringLiteral("Couleur de sortie"), shown.couleurSortie,
                              *settings.couleurSortie, TComparaison::Drapeau}});
        db.Commit();
    } catch (...) {
        // Cancels everything written since StartTransaction, the card size and the components
        // included, then lets the caller see the original exception.
        db.Rollback();
        throw;
    }
    // Reached only after the commit. From here on the shown values are those just saved, so the
    // next save starts from them.
    shown.cardWidth = cardWidth;
    shown.cardHeight = cardHeight;
    shown.components = std::move(saved);
    // The program's copies, once the rows hold them.
    if (settings.formatCarte) {
        shown.formatCarte = *settings.formatCarte;
        // A format that is not a whole number becomes 0, as in ReadCardSettings.
        int format = 0;
        GlobalParams.FRMT_CARTE = TryStrToInt(settings.formatCarte->trimmed(), format) ? format : 0;
    }
    if (settings.couleurSortie) {
        // Stored as the "1" or "0" text that the column holds, since ReadCardSettingsShown fills
        // this member with raw text too.
        shown.couleurSortie = *settings.couleurSortie ? QStringLiteral("1") : QStringLiteral("0");
        GlobalParams.COL_SORTIE = *settings.couleurSortie;
    }
}

TCardSettings ReadCardSettings(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM WHERE CODE_PARAM IN ('FRMT_CARTE', "
                               "'COL_SORTIE', 'PRJ_CAR_FO', 'XEROX_PERS', 'ANNEE', 'NOM_ECOLE', 'ADRS_ECOLE', "
                               "'NUM_ECOLE', 'CP_ECOLE', 'LOCA_ECOLE', 'TEL_ECOLE')"));
    q.Open();
    // All the rows go into one table first, so their order does not matter, and a code without a
    // row reads as an empty string: 0 for a number, false for a flag.
    QHash<QString, QString> values;
    for (q.First(); !q.Eof(); q.Next())
        values.insert(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString());
    auto flag = [&values](const char *code) {
        return values.value(QLatin1String(code)).trimmed() == QLatin1String("1");
    };
    auto number = [&values](const char *code) {
        int n = 0;
        return TryStrToInt(values.value(QLatin1String(code)).trimmed(), n) ? n : 0;
    };
    TCardSettings s;
    s.formatCarte = number("FRMT_CARTE");
    s.couleurSortie = flag("COL_SORTIE");
    s.deuxModeles = flag("PRJ_CAR_FO");
    s.lettreXerox = flag("XEROX_PERS");
    s.annee = number("ANNEE");
    s.nomEcole = values.value(QStringLiteral("NOM_ECOLE"));
    s.adresseEcole = values.value(QStringLiteral("ADRS_ECOLE"));
    s.numeroEcole = values.value(QStringLiteral("NUM_ECOLE"));
    s.codePostalEcole = values.value(QStringLiteral("CP_ECOLE"));
    s.localiteEcole = values.value(QStringLiteral("LOCA_ECOLE"));
    s.telephoneEcole = values.value(QStringLiteral("TEL_ECOLE"));
    return s;
}

// ---------------------------------------------------------------- values

int CardExitColour(int kind)
{
    // Kind 0 and any unknown kind get the red of a pupil who may not leave, the same default as in
    // CardExitText.
    switch (kind) {
    case 1:
        return kCardExitGreen;
    case 2:
        return kCardExitOrange;
    default:
        return kCardExitRed;
    }
}

QColor CardColour(int bgr)
{
    // Red is in the lowest byte and blue in the third: 255 is pure red, and 42495 (255 + 165 x
    // 256) gives red 255, green 165, blue 0.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of CardColour for the three components; the transparency of the colour is not kept.
int CardColourValue(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

std::vector<TCardPupilData> LoadCardPupilData(TDatabase &db, const std::vector<int> &eleveIds, bool withPhotos)
{
    // The result has one entry for each identifier asked for, in the same order. A pupil without
    // rows keeps the default values of TCardPupilData.
    std::vector<TCardPupilData> out(eleveIds.size());
    // Maps an identifier to all its positions in the request, so a pupil asked for twice is read
    // once and filled in both places.
    QHash<int, std::vector<size_t>> where;
    for (size_t i = 0; i < eleveIds.size(); ++i)
        where[eleveIds[i]].push_back(i);
    auto each = [&where, &out](int id, const std::function<void(TCardPupilData &)> &fill) {
        const auto it = where.constFind(id);
        if (it != where.constEnd())
            for (size_t i : *it)
                fill(out[i]);
    };
    // A few hundred identifiers a statement keep the texts short on both servers.
    constexpr size_t kChunk = 400;
    // Sorted and without duplicates. This matters for the exit codes below, which are appended: a
    // pupil present in two chunks would receive them twice.
    std::vector<int> unique = eleveIds;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (size_t from = 0; from < unique.size(); from += kChunk) {
        // The last chunk may be shorter: 950 identifiers are read as 400, 400 and 150.
        const size_t to = std::min(unique.size(), from + kChunk);
        const QString ids = CardIdList(unique, from, to);

        TQuery info(&db);
        info.SQL().Add(QStringLiteral("SELECT ELEVE_ID, TYPE_SORTIE_AUTO, PERSONNE_AUTORISEE FROM INFO_ELEVE "
                                      "WHERE ELEVE_ID IN (%1)")
                           .arg(ids));
        info.Open();
        for (info.First(); !info.Eof(); info.Next()) {
            // Text that is not a number, or a number outside 0 to 2, is taken as 0, the kind that
            // does not allow leaving.
            int kind = 0;
            if (!TryStrToInt(info.Fields(1).AsString().trimmed(), kind) || kind < 0 || kind > 2)
                kind = 0;
            const QString person = info.Fields(2).AsString().trimmed();
            each(info.Fields(0).AsInteger(), [kind, &person](TCardPupilData &d) {
                d.exitKind = kind;
                d.personneAutorisee = person;
            });
        }

        // A pupil can have several rows here. They arrive in the order they were numbered, and the
        // codes are joined one by one: A, then B, gives "A - B".
        TQuery exits(&db);
        exits.SQL().Add(QStringLiteral("SELECT S.ELEVE_ID, T.CODE_SORTIE FROM SORTIE_ELEVE S "
                                       "INNER JOIN TYPE_SORTIE T ON T.TYPE_SORTIE_ID = S.TYPE_SORTIE_ID "
                                       "WHERE S.ELEVE_ID IN (%1) ORDER BY S.ELEVE_ID, S.SORTIE_ELEVE_ID")
                            .arg(ids));
        exits.Open();
        for (exits.First(); !exits.Eof(); exits.Next()) {
            const QString code = exits.Fields(1).AsString().trimmed();
            each(exits.Fields(0).AsInteger(), [&code](TCardPupilData &d) {
                d.exitCodes = d.exitCodes.isEmpty() ? code : d.exitCodes + QStringLiteral(" - ") + code;
            });
        }

        // Photos are the heavy part, so they are fetched only on request; this ends the work on
        // the current chunk, not the loop.
        if (!withPhotos)
            continue;
        TQuery photos(&db);
        photos.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID IN (%1)").arg(ids));
        photos.Open();
        for (photos.First(); !photos.Eof(); photos.Next()) {
            const QByteArray bytes = photos.Fields(1).AsBytes();
            each(photos.Fields(0).AsInteger(), [&bytes](TCardPupilData &d) { d.photo = bytes; });
        }
    }
    return out;
}

bool LoadCardPhoto(TDatabase &db, int eleveId, QImage &photo)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
    q.Open();
    // Decoded into a local image first, so `photo` keeps its former content when there is no row
    // or the bytes are not a readable picture.
    QImage decoded;
    if (q.IsEmpty() || !decoded.loadFromData(q.Fields(0).AsBytes()))
        return false;
    photo = decoded;
    return true;
}

QString CardExitText(const TCardPupilData &data)
{
    switch (data.exitKind) {
    case 1:
        return QStringLiteral("Sortie autorisée");
    case 2:
        // A particular exit shows the pupil's own codes, and the general wording only when he has
        // none.
        return data.exitCodes.isEmpty() ? QStringLiteral("Sortie particulière") : data.exitCodes;
    default:
        return QStringLiteral("Sortie non autorisée");
    }
}

// Codes without a branch here, such as LIBELLE1 or the picture codes, give an empty string, so an
// empty result does not prove that the pupil lacks the data.
QString CardLabelValue(const QString &code, TEleve &eleve, const TCardPupilData &data,
                       const TCardSettings &settings)
{
    if (code == QLatin1String("NOM"))
        return eleve.GetNomMajuscule();
    if (code == QLatin1String("PRENOM"))
        return eleve.PRENOM;
    if (code == QLatin1String("CLASSE"))
        return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
    if (code == QLatin1String("RELIGION"))
        return eleve.GetEtude().CODE_RELIGION;
    if (code == QLatin1String("ECOLE"))
        return settings.nomEcole;
    if (code == QLatin1String("ADRESSE")) {
        const tAdresseEleve a = eleve.GetAdresse();
        // Street, comma, number, without a space; the comma is there even if one of the two is
        // empty.
        return a.ADRESSE + QLatin1Char(',') + a.NUMERO;
    }
    if (code == QLatin1String("CP"))
        return eleve.GetAdresse().CODE_POSTAL;
    if (code == QLatin1String("LOCALITE"))
        return eleve.GetAdresse().LOCALITE;
    if (code == QLatin1String("RESPONSABL"))
        return data.personneAutorisee;
    if (code == QLatin1String("LANGUE")) {
        const tEtudeEleve e = eleve.GetEtude();
        QString text = e.CODE_LANGUE;
        // Blank languages are skipped along with their dash: "A", blank and "C" give "A-C".
        for (const QString &other : {e.CODE_LANGUE_2, e.CODE_LANGUE_3})
            if (!IsBlank(other))
                text += QLatin1Char('-') + other;
        return text;
    }
    if (code == QLatin1String("ANNEE_SCOL")) {
        // The pupil's school names the year when he has one; otherwise it comes from the settings,
        // where 2024 gives "2024 - 2025".
        if (eleve.Ecole)
            return eleve.Ecole->GetLibelleAnneeScolaire();
        return QStringLiteral("%1 - %2").arg(settings.annee).arg(settings.annee + 1);
    }
    if (code == QLatin1String("SORTIE"))
        return CardExitText(data);
    if (code == QLatin1String("NUM_ELEVE"))
        return eleve.GetMatriculeCle();
    return QString();
}

QString CardBarcodeText(const TEleve &eleve, bool withQuioFallback)
{
    // The first number that is not blank wins: MATRICULE, then CTI_ID, then MATRICULE_QUIO if the
    // caller allows it. An empty result means there is nothing to encode.
    if (!IsBlank(eleve.MATRICULE))
        return eleve.MATRICULE.trimmed();
    if (!IsBlank(eleve.CTI_ID))
        return eleve.CTI_ID.trimmed();
    return withQuioFallback ? eleve.MATRICULE_QUIO.trimmed() : QString();
}

// ---------------------------------------------------------------- log

void WriteCardLog(const TCardLogEntries &entries, TDateTime when)
{
    const QString name = QStringLiteral("Carte d'étudiant");
    const TEcole *ecole = dmComposant ? dmComposant->EcolePrincipale() : nullptr;
    for (const TCardLogEntry &entry : entries) {
        // The main school is searched only when it is of the entry's own year. Another year, no
        // school or an unknown identifier all lead to the second path.
        TEleve *pupil =
            ecole && ecole->AnneeScolaire == entry.anneeScolaire ? ecole->GetEleveById(entry.eleveId) : nullptr;
        if (pupil) {
            pupil->AjouteDocument(name, tcLettre, 0, when);
            continue;
        }
        // A temporary pupil holding just the year and the identifier, enough to add the document
        // through the same method without loading his school.
        TEleve stranger(entry.anneeScolaire);
        stranger.ELEVE_ID = entry.eleveId;
        stranger.AjouteDocument(name, tcLettre, 0, when);
    }
}
