/*
 * Turns school records into the text lines that tablets, phones and scanners receive, and turns
 * the files they send back into typed rows. Outgoing lines are built as strings, then encoded by
 * OctetsAppareil and written by EcritFichierAppareil, separate steps that the caller chains.
 * Incoming bytes are cut into numbered lines by FichiersAppDecoupe and passed one by one through
 * FichiersAppLit to the format's own reader, so a bad line becomes an error while the others are
 * still read. The rest handles file names, quarantine and the photo date, whose start must be
 * taken before sending and confirmed afterwards.
 */
#include "kiosks/devicesync/FichiersAppareils.h"

#include "absences/EchangeScans.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Prices and balances go through the same FloatToStr as the staff balance and the negative
// threshold, so amounts share one number format across the files.
QString FichiersAppArgent(Currency montant)
{
    return FloatToStr(montant.ToDouble());
}

// Blank means empty or spaces, and the value found is returned untrimmed. With {"", "  ", " 0470"}
// the answer is " 0470"; with nothing but blanks it is an empty string, so the field stays in
// place but empty.
QString FichiersAppPremierNonVide(std::initializer_list<QString> valeurs)
{
    for (const QString &v : valeurs)
        if (!v.trimmed().isEmpty())
            return v;
    return {};
}

// Field 11 mixes two forms: types below 2 give a number, one more than the type (0 gives "1", 1
// gives "2"), while type 2 and above give the exit label as text.
QString FichiersAppSortie(TEleve &e)
{
    const int type = e.GetTypeSortieAuto();
    if (type < 2)
        return QString::number(type + 1);
    return e.GetSorties()->GetLibellesSortie();
}

// Field 27 of the phone app's form: no field at all past the known types.
QString FichiersAppCodeSortie(TEleve &e)
{
    // This is not the "type + 1" of the kiosk form: types 0 and 1 are swapped, 0 giving "2" and 1
    // giving "1". The two numberings agree for type 2 alone, which gives "3" in both.
    switch (e.GetTypeSortieAuto()) {
    case 0:
        return QStringLiteral("2");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("3");
    }
    return {};
}

// The two forms share their first 26 fields in number and order. They differ in how the two phone
// numbers are chosen (fields 12 and 13) and in field 27.
enum class FichiersAppForme { ScanApp, Borne };

// The phone form, pupils only, class by class.
QStringList FichiersAppLignesTelephone(TEcole *ecole, FichiersAppForme forme, const QString &site)
{
    // The photo stamps are fetched in one call and indexed by pupil pointer, so the loop below
    // looks each one up without searching the list again.
    TEleveLines avecPhoto;
    ecole->GetElevesAvecPhoto(avecPhoto);
    QHash<TEleve *, QString> photos;
    for (const auto &[stamp, e] : avecPhoto)
        photos.insert(e, stamp);
    // A pupil without a photo gets the first day of the school year as stamp, so field 6 has a
    // date for them too.
    const QString sansPhoto = FormatTimestampCompact(DateOnly(ecole->GetDateDebutAnnee()));
    // Both an empty site and the single-folder name mean the whole school. Otherwise a class is
    // kept when its CodeImplantation equals the site exactly.
    const bool filtre = !site.isEmpty() && site != kAppareilsDossierUnique;
    QStringList lignes;
    for (int c = 0; c < ecole->NbClasses(); ++c) {
        TClasse *classe = ecole->GetClasse(c);
        if (filtre && classe->CodeImplantation != site)
            continue;
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            // Pupils who have left are skipped here, so the lines hold present pupils only.
            if (e->FlgSortie)
                continue;
            const tAdresseEleve a = e->GetAdresse();
            // A pupil who is of age stands as their own first responsible person: fields 23 and 24
            // then carry the pupil's own first name and name. The address fields and the second
            // responsible person do not depend on it.
            const bool majeur = e->IsMajeur();
            const QString tel2 = e->GetTelSmsResponsable2();
            // Devices find a value by its position, so a source without a value must still add an
            // empty string. Leaving one out would shift every field after it.
            QStringList champs{
                e->GetMatricule(),
                RemoveAccents(e->GetNomMajuscule()),
                RemoveAccents(e->PRENOM),
                QString::number(classe->Niveau),
                classe->GetLibelle(),
                photos.value(e, sansPhoto),
                e->CODE_CARTE,
                FichiersAppArgent(e->GetSoldeRepas()),
                QString::number(e->GetCategorieTarif()),
                e->HasOrganisme() ? QStringLiteral("1") : QStringLiteral("0"),
                FichiersAppSortie(*e),
                forme == FichiersAppForme::ScanApp
                    ? FichiersAppPremierNonVide({a.TEL_SMS, a.TEL_DOMICILE, a.TEL_BUREAU, a.TELEPHONE3})
                    : a.TEL_SMS,
                forme == FichiersAppForme::ScanApp
                    ? FichiersAppPremierNonVide({tel2, a.RESPONSABLE2_TELEPHONE1, a.RESPONSABLE2_TELEPHONE2,
                                                 a.RESPONSABLE2_TELEPHONE3})
                    : tel2,
                a.CODE_POSTAL,
                a.LOCALITE,
                a.ADRESSE,
                a.NUMERO,
                e->FlgInterne ? QStringLiteral("I") : QStringLiteral("E"),
                a.RESPONSABLE2_CODE_POSTAL,
                a.RESPONSABLE2_LOCALITE,
                a.RESPONSABLE2_ADRESSE,
                a.RESPONSABLE2_NUMERO,
                majeur ? e->PRENOM : a.PRENOM_RESP,
                majeur ? e->NOM : a.NOM_RESP,
                a.RESPONSABLE2_PRENOM,
                a.RESPONSABLE2_NOM};
            // The kiosk form has 27 fields whatever the exit type, while the scan app form stops
            // at 26 when the type has no code. For type 0 the kiosk gets "1" and the scan app "2".
            if (forme == FichiersAppForme::Borne) {
                champs << QString::number(e->GetTypeSortieAuto() + 1);
            } else if (const QString code = FichiersAppCodeSortie(*e); !code.isEmpty()) {
                champs << code;
            }
            lignes << LigneAppareil(champs);
        }
    }
    return lignes;
}

// The site lists of the school; "0000" stands for all of them in one file.
QStringList FichiersAppSites(TEcole *ecole, const QString &site)
{
    // Any value other than the single-folder name is taken as one site code as it stands, even an
    // empty one. This differs from FichiersAppLignesTelephone, where an empty site means all
    // sites.
    if (site != kAppareilsDossierUnique)
        return {site};
    QStringList sites;
    ecole->GetListeImplantationsEleves(sites);
    return sites;
}

// Runs one of the school's list methods, given as a member pointer, on each site and joins the
// lines in site order. `premier` receives the pupil of the very first line over all sites, and is
// reset to null beforehand so that an empty result cannot leave an old pointer in it.
QStringList FichiersAppLignesSites(TEcole *ecole, const QString &site,
                                   int (TEcole::*liste)(const QString &, TEleveLines &),
                                   TEleve **premier = nullptr)
{
    QStringList lignes;
    if (premier)
        *premier = nullptr;
    for (const QString &s : FichiersAppSites(ecole, site)) {
        TEleveLines l;
        (ecole->*liste)(s, l);
        for (const auto &[ligne, e] : l) {
            // Once set, the pointer is not replaced, so later sites do not change it.
            if (premier && !*premier)
                *premier = e;
            lignes << ligne;
        }
    }
    return lignes;
}

// ---- readers

QString FichiersAppMessage(const QString &fichier, int ligne, const QString &texte)
{
    // Line numbers start at 1; zero or less marks an error of the whole file, such as one that
    // cannot be opened, and the message then leaves the line out.
    if (ligne <= 0)
        return QStringLiteral("Fichier « %1 » : %2").arg(fichier, texte);
    return QStringLiteral("Fichier « %1 », ligne %2 : %3").arg(fichier).arg(ligne).arg(texte);
}

// One piece of the file before its fields are looked at. `illisible` is kept apart from the text
// so that the line can be reported under its own number instead of being dropped.
struct FichiersAppLigneBrute
{
    int numero = 0;
    QString texte;
    bool illisible = false;
};

// The bytes as lines: a UTF-8 mark says the rest is UTF-8, otherwise
// Windows-1252, whose five unassigned codes make the line unreadable; NUL does in both.
QList<FichiersAppLigneBrute> FichiersAppDecoupe(const QByteArray &octets)
{
    QByteArray corps = octets;
    bool utf8 = false;
    // The three-byte mark decides the encoding for the whole file and is removed, otherwise it
    // would stick to the first field and make its number unreadable.
    if (corps.startsWith("\xEF\xBB\xBF")) {
        corps.remove(0, 3);
        utf8 = true;
    }
    QList<FichiersAppLigneBrute> lignes;
    // Cutting the bytes before decoding works for both encodings, because byte 0x0A never occurs
    // inside a multi-byte UTF-8 sequence. A lone carriage return does not end a line.
    const QList<QByteArray> brutes = corps.split('\n');
    for (int i = 0; i < brutes.size(); ++i) {
        QByteArray b = brutes[i];
        if (b.endsWith('\r'))
            b.chop(1);
        FichiersAppLigneBrute l;
        // Numbered from the position in the file, with blank lines counted, so the number in a
        // message matches what a text editor shows.
        l.numero = i + 1;
        if (utf8) {
            // A mark past the file's first is text, not a mark to drop.
            QStringDecoder dec(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            // Each line has its own decoder, so a broken sequence in one line does not mark the
            // next one as unreadable. NUL is valid UTF-8 and has to be tested separately.
            l.texte = dec.decode(b);
            l.illisible = dec.hasError() || l.texte.contains(QChar(0));
        } else {
            l.texte.reserve(b.size());
            for (const char c : b) {
                // Plain char may be signed; without the cast a byte such as 0xE9 could become
                // negative and would match neither the tests nor the lookup below.
                const auto code = static_cast<unsigned char>(c);
                if (code == 0 || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D)
                    l.illisible = true;
                // Codes below 0x80 are the same in Windows-1252 and Unicode, so the table lookup
                // is needed just for the upper half.
                l.texte += code < 0x80 ? QChar(code) : Cp1252Char(code);
            }
        }
        lignes << l;
    }
    // The line end of the last record leaves an empty piece.
    while (!lignes.isEmpty() && lignes.last().texte.isEmpty() && !lignes.last().illisible)
        lignes.removeLast();
    return lignes;
}

// Spaces around the number are accepted, a blank field is not. When the answer is false, callers
// must not rely on `valeur`.
bool FichiersAppEntier(const QString &texte, int &valeur)
{
    return TryStrToInt(texte.trimmed(), valeur) && !texte.trimmed().isEmpty();
}

// "yyyymmdd", nothing else.
bool FichiersAppDate(const QString &texte, TDateTime &date)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const auto m = re.match(texte.trimmed());
    if (!m.hasMatch())
        return false;
    // The pattern checks digits alone, so QDate has to refuse impossible days: "20240230" matches
    // but is no date.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return false;
    date = TDateTime::FromDate(d);
    // A date whose TDateTime is zero is refused as well, because zero stands for "no date".
    return !date.IsZero();
}

// "hh:nn" or "hh:nn:ss".
bool FichiersAppHeure(const QString &texte, TDateTime &heure, bool secondesRequises)
{
    // Two digits are required in each part, so "8:05" is refused and "08:05" is accepted unless
    // the caller requires seconds.
    static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(texte.trimmed());
    if (!m.hasMatch() || (secondesRequises && m.captured(3).isEmpty()))
        return false;
    const int h = m.captured(1).toInt(), n = m.captured(2).toInt();
    // Missing seconds count as zero: "08:05" is read as 08:05:00.
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern lets values like "24:00" or "12:75" through, so the ranges are checked here,
    // before `heure` is touched.
    if (h > 23 || n > 59 || s > 59)
        return false;
    heure = TDateTime::EncodeTime(h, n, s);
    return true;
}

// Runs `litLigne` on every non-blank line; a false answer with its message
// is the line's error.
template <typename T, typename F>
TLectureAppareil<T> FichiersAppLit(const QByteArray &octets, const QString &fichier, F litLigne)
{
    TLectureAppareil<T> lecture;
    // A file of nothing but blanks is marked `vide` and gives no error, so the caller can tell it
    // from a file whose lines all failed. Latin-1 is used for this test because it maps any byte
    // to a character and cannot fail.
    if (TrimBlanks(QString::fromLatin1(octets)).isEmpty()) {
        lecture.vide = true;
        return lecture;
    }
    for (const FichiersAppLigneBrute &l : FichiersAppDecoupe(octets)) {
        // An unreadable line is reported without being given to the reader, since a replaced
        // character could otherwise end up in an identifier.
        if (l.illisible) {
            lecture.erreurs << TErreurLigneAppareil{
                fichier, l.numero,
                FichiersAppMessage(fichier, l.numero, QStringLiteral("caractère illisible dans la ligne"))};
            continue;
        }
        if (TrimBlanks(l.texte).isEmpty())
            continue;
        QString erreur;
        // The reader adds its own rows to `lecture`; this loop just records errors. Returning true
        // without adding a row is how a reader skips a line silently, and false needs a message to
        // be recorded.
        if (!litLigne(l.numero, l.texte, lecture, erreur) && !erreur.isEmpty())
            lecture.erreurs << TErreurLigneAppareil{fichier, l.numero,
                                                    FichiersAppMessage(fichier, l.numero, erreur)};
    }
    return lecture;
}

// `trouves` is the size of the split, so a trailing ';' counts as one more, empty field:
// "1;20240105;" gives 3.
QString FichiersAppIncomplete(qsizetype trouves, int attendus)
{
    return QStringLiteral("ligne incomplète (%1 champ(s), %2 attendus)").arg(trouves).arg(attendus);
}

QString FichiersAppDateIllisible(const QString &t)
{
    return QStringLiteral("date illisible « %1 » (aaaammjj attendu)").arg(t);
}

template <typename T>
TLectureAppareil<T> FichiersAppLitFichier(const QString &chemin,
                                          TLectureAppareil<T> (*lit)(const QByteArray &, const QString &))
{
    const QString nom = QFileInfo(chemin).fileName();
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        TLectureAppareil<T> lecture;
        lecture.erreurs << TErreurLigneAppareil{
            nom, 0,
            FichiersAppMessage(nom, 0,
                               QStringLiteral("le fichier n'a pas pu être lu (%1)").arg(f.errorString()))};
        return lecture;
    }
    return lit(f.readAll(), nom);
}

} // namespace

// ---- encoding and atomic writing

QString LigneAppareil(const QStringList &champs)
{
    // The separator follows every field, the last one included: three fields give "a;b;c;". A
    // reader that splits on ';' and keeps empty parts therefore sees one piece more than there are
    // fields.
    QString ligne;
    for (const QString &c : champs)
        ligne += ChampElevesTxt(c) + QLatin1Char(';');
    return ligne;
}

// Encodes to Windows-1252 without a byte-order mark, one byte per QChar, each line ended by CR LF.
// A character outside that code page becomes '?', so the write goes on and the fields keep their
// positions.
QByteArray OctetsAppareil(const QStringList &lignes)
{
    QByteArray octets;
    for (const QString &l : lignes) {
        octets.reserve(octets.size() + l.size() + 2);
        for (const QChar c : l) {
            const int code = Cp1252Code(c);
            octets += code < 0 ? '?' : static_cast<char>(code);
        }
        octets += "\r\n";
    }
    return octets;
}

// QSaveFile writes to a temporary file and replaces the target at commit, so a device or another
// program does not see a half-written file, and a failure leaves the previous one in place.
// `erreur` is set on failure only.
bool EcritFichierAppareil(const QString &chemin, const QByteArray &octets, QString &erreur)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2")
                     .arg(QFileInfo(chemin).fileName(), f.errorString());
        return false;
    }
    return true;
}

// ---- pupil and staff lines

QStringList LignesElevesTablette(TEcole *ecole, const QString &site, TEleve **premier)
{
    // `premier` is passed on so that a caller can choose the balance threshold for the same site
    // without building the list twice.
    return FichiersAppLignesSites(ecole, site, &TEcole::GetLignesTabletteCompletes, premier);
}

QStringList LignesElevesCourtes(TEcole *ecole, const QString &site)
{
    return FichiersAppLignesSites(ecole, site, &TEcole::GetLignesTablette);
}

QStringList LignesElevesTelephone(TEcole *ecole, const TSuiviScan &suivi)
{
    return LignesElevesTxt(ecole, suivi);
}

QStringList LignesElevesScanApp(TEcole *ecole, const QString &site)
{
    return FichiersAppLignesTelephone(ecole, FichiersAppForme::ScanApp, site);
}

QStringList LignesElevesBorneRepas(TEcole *ecole)
{
    // The empty site means all classes. Staff lines come after all the pupils and have 10 fields
    // instead of 27.
    return FichiersAppLignesTelephone(ecole, FichiersAppForme::Borne, {}) + LignesPersonnelAppareils(ecole);
}

// Gives an empty string for an archived person or one without a matricule, because devices
// identify people by it; the caller has to leave that out. `types` may be null and the type may be
// unknown: the label is then empty.
QString LignePersonnelAppareil(const TPersonnel &p, const TPersonnelsTypes *types, double solde)
{
    if (p.Archiver || p.Matricule.trimmed().isEmpty())
        return {};
    const TPersonnelType *type = types ? types->FindById(p.TypePersonnel) : nullptr;
    // Tariff type 2 gives code "6" and any other "4", the two codes whose meal type lines carry no
    // level suffix in the tablet list. The last field is "1" when at least one of the two flags is
    // set.
    return LigneAppareil({p.Matricule, RemoveAccents(p.Nom), RemoveAccents(p.Prenom),
                          QStringLiteral("Personnel"), type ? type->LIBELLE : QString(),
                          kAppareilsStampPersonnel, p.CodeCarte, FloatToStr(solde),
                          p.TypeTarif == 2 ? QStringLiteral("6") : QStringLiteral("4"),
                          p.Facturer || p.RepasGratuit ? QStringLiteral("1") : QStringLiteral("0")});
}

QStringList LignesPersonnelAppareils(TEcole *ecole)
{
    QStringList lignes;
    TPersonnels *personnels = ecole->GetPersonnels();
    TPersonnelsTypes *types = ecole->GetPersonnelsTypes();
    for (int i = 0; i < personnels->Count(); ++i) {
        TPersonnel *p = personnels->GetItem(i);
        // The same test as in LignePersonnelAppareil, made first so that no balance is asked for
        // people who are left out and no empty line enters the list.
        if (p->Archiver || p->Matricule.trimmed().isEmpty())
            continue;
        lignes << LignePersonnelAppareil(*p, types, p->GetSoldeRepas().ToDouble());
    }
    return lignes;
}

// ---- meal types and balance settings

QStringList LignesTypeRepasTablette(const QList<TTypeRepas *> &types)
{
    // Each usable meal type gives five lines of six fields, one per tariff code, all with the same
    // id. A type with id 7 gives five lines starting with "7;", with codes 3, 1, 2, 4 and 6 in
    // that order, so the id alone does not identify a line.
    QStringList lignes;
    for (const TTypeRepas *t : types) {
        // Null entries are tolerated, and obsolete types are not offered on the device.
        if (!t || t->FLG_OBSOLETE)
            continue;
        // The kind is 1 for any TYPE_REPAS other than 2. For TYPE_REPAS 2 it depends on
        // TYPE_SUPPLEMENT: 0 gives kind 2, anything else gives 3.
        const int genre = t->TYPE_REPAS != 2 ? 1 : (t->TYPE_SUPPLEMENT == 0 ? 2 : 3);
        const QString id = QString::number(t->Id);
        const struct
        {
            QString suffixe;
            Currency prix;
            // The order of this table is the order of the lines in the file. The last two rows
            // have no suffix, so both show the plain label and differ by price and code.
            int code;
        } variantes[] = {{QStringLiteral(" secondaire"), t->TARIF_3, 3},
                         {QStringLiteral(" maternel"), t->TARIF_1, 1},
                         {QStringLiteral(" primaire"), t->TARIF_2, 2},
                         {QString(), t->TARIF_4, 4},
                         {QString(), t->TARIF_6, 6}};
        for (const auto &v : variantes)
            lignes << LigneAppareil({id, t->LIBELLE + v.suffixe, QStringLiteral("32768"),
                                     FichiersAppArgent(v.prix), QString::number(v.code),
                                     QString::number(genre)});
    }
    return lignes;
}

// The phone's shorter form: three lines per type instead of five, and five fields without the
// kind. When `flgTarif` is false the three lines all carry MONTANT, and differ by label and code
// alone.
QStringList LignesTypeRepasTelephone(const QList<TTypeRepas *> &types, bool flgTarif)
{
    QStringList lignes;
    for (const TTypeRepas *t : types) {
        if (!t || t->FLG_OBSOLETE)
            continue;
        const QString id = QString::number(t->Id);
        const struct
        {
            QString suffixe;
            Currency prix;
            int code;
        } variantes[] = {{QStringLiteral(" secondaire"), flgTarif ? t->TARIF_3 : t->MONTANT, 3},
                         {QStringLiteral(" maternel"), flgTarif ? t->TARIF_1 : t->MONTANT, 1},
                         {QStringLiteral(" primaire"), flgTarif ? t->TARIF_2 : t->MONTANT, 2}};
        for (const auto &v : variantes)
            lignes << LigneAppareil({id, t->LIBELLE + v.suffixe, QStringLiteral("32768"),
                                     FichiersAppArgent(v.prix), QString::number(v.code)});
    }
    return lignes;
}

// The sign of the threshold decides the mode. Zero or more writes "GestionSolde=0" and a threshold
// of 0, whatever the value was; -5 writes "GestionSolde=2" and "SeuilNegatifRepas=-5".
QStringList LignesParamsRepas(double seuil)
{
    // Name=value lines, without the field separator of the record files.
    if (seuil >= 0)
        return {QStringLiteral("GestionSolde=0"), QStringLiteral("SeuilNegatifRepas=0")};
    return {QStringLiteral("GestionSolde=2"), QStringLiteral("SeuilNegatifRepas=") + FloatToStr(seuil)};
}

double SeuilParamsRepas(const TEleve *premier)
{
    // One pupil decides for the whole list. Without any pupil the general limit REPA_LIMIT
    // applies, as it does for a class that is not fundamental.
    return premier && premier->IsClasseFondamental() ? GlobalParams.REPA_LIMIF : GlobalParams.REPA_LIMIT;
}

double SeuilParamsRepasSite(TEcole *ecole, const QString &site)
{
    // The first pupil is known only by building the list, so this costs as much as
    // LignesElevesTablette. A caller that already has that pupil should use SeuilParamsRepas
    // directly.
    TEleve *premier = nullptr;
    LignesElevesTablette(ecole, site, &premier);
    return SeuilParamsRepas(premier);
}

// ---- readers

TLectureAppareil<TLignePresenceTablette> LitPresencesTablette(const QByteArray &octets,
                                                              const QString &fichier)
{
    // Expects code;date;identifier;period. The checks run from left to right and the first failure
    // ends the line, so one line gives at most one error.
    return FichiersAppLit<TLignePresenceTablette>(
        octets, fichier, [](int numero, const QString &texte, auto &lecture, QString &erreur) {
            // Splitting keeps empty parts and gives at least one piece, so c[0] can be read before
            // the number of fields is checked.
            const QStringList c = texte.split(QLatin1Char(';'));
            TLignePresenceTablette l;
            l.ligne = numero;
            if (!FichiersAppEntier(c[0], l.code)) {
                erreur = QStringLiteral("code illisible « %1 »").arg(c[0]);
                return false;
            }
            // The tablet's own "ignore me": whatever follows does not matter.
            if (l.code == -1)
                return true;
            // This check comes after the -1 test, because an ignored line may be short. A fourth
            // piece that is blank counts as missing, since a trailing ';' alone creates one.
            if (c.size() < 4 || c[3].trimmed().isEmpty()) {
                erreur = FichiersAppIncomplete(c.size(), 4);
                return false;
            }
            if (!FichiersAppDate(c[1], l.date)) {
                erreur = FichiersAppDateIllisible(c[1]);
                return false;
            }
            l.identifiant = c[2].trimmed();
            if (l.identifiant.isEmpty()) {
                erreur = QStringLiteral("identifiant de l'élève manquant");
                return false;
            }
            // A period that is a number outside 0 to 10 is reported as an error and also kept in
            // `horsPlage`, with its date and identifier already filled in. For example 12 gives
            // both, while "x" gives the error alone. Neither enters `lignes`.
            const bool nombre = FichiersAppEntier(c[3], l.periode);
            if (!nombre || l.periode < 0 || l.periode > 10) {
                erreur = QStringLiteral("période illisible « %1 » (0 à 10 attendu)").arg(c[3]);
                if (nombre)
                    lecture.horsPlage << l;
                return false;
            }
            lecture.lignes << l;
            return true;
        });
}

TLectureAppareil<TLigneRepasTablette> LitRepasTablette(const QByteArray &octets, const QString &fichier)
{
    // Expects type;date;person, with optional supplements from the fifth field on. As with
    // presences, type -1 makes the line ignored before its length is looked at.
    return FichiersAppLit<TLigneRepasTablette>(
        octets, fichier, [](int numero, const QString &texte, auto &lecture, QString &erreur) {
            const QStringList c = texte.split(QLatin1Char(';'));
            TLigneRepasTablette l;
            l.ligne = numero;
            if (!FichiersAppEntier(c[0], l.typeRepas)) {
                erreur = QStringLiteral("type de repas illisible « %1 »").arg(c[0]);
                return false;
            }
            if (l.typeRepas == -1)
                return true;
            if (c.size() < 3) {
                erreur = FichiersAppIncomplete(c.size(), 3);
                return false;
            }
            if (!FichiersAppDate(c[1], l.date)) {
                erreur = FichiersAppDateIllisible(c[1]);
                return false;
            }
            l.personne = c[2].trimmed();
            if (l.personne.isEmpty()) {
                erreur = QStringLiteral("identifiant de la personne manquant");
                return false;
            }
            // Supplements are fields 5 to 14; the fourth is not read. Blanks and zeros are passed
            // over, so "5;20240105;123;;12;0;;7" gives type 5 with supplements 12 and 7.
            for (int i = 4; i < c.size() && i < 14; ++i) {
                if (c[i].trimmed().isEmpty())
                    continue;
                int supplement = 0;
                // One bad supplement refuses the whole line, so a meal is not taken over with part
                // of its supplements missing.
                if (!FichiersAppEntier(c[i], supplement) || supplement < 0) {
                    erreur = QStringLiteral("supplément illisible « %1 »").arg(c[i]);
                    return false;
                }
                if (supplement > 0)
                    l.supplements << supplement;
            }
            lecture.lignes << l;
            return true;
        });
}

TLectureAppareil<TLigneScanGarderie> LitScansGarderie(const QByteArray &octets, const QString &fichier)
{
    // Expects 80;date;identifier;time. There is no "ignore" code in this format, so the number of
    // fields can be checked before anything else.
    return FichiersAppLit<TLigneScanGarderie>(
        octets, fichier, [](int numero, const QString &texte, auto &lecture, QString &erreur) {
            const QStringList c = texte.split(QLatin1Char(';'));
            if (c.size() < 4) {
                erreur = FichiersAppIncomplete(c.size(), 4);
                return false;
            }
            TLigneScanGarderie l;
            l.ligne = numero;
            // Any code but 80 is an error and not a skipped line, so a file of another kind given
            // to this reader shows up in the messages.
            if (!FichiersAppEntier(c[0], l.code) || l.code != 80) {
                erreur =
                    QStringLiteral("code de scan « %1 » inattendu : seul le code 80 (garderie) est accepté")
                        .arg(c[0]);
                return false;
            }
            if (!FichiersAppDate(c[1], l.date)) {
                erreur = FichiersAppDateIllisible(c[1]);
                return false;
            }
            l.identifiant = c[2].trimmed();
            if (l.identifiant.isEmpty()) {
                erreur = QStringLiteral("identifiant de l'élève manquant");
                return false;
            }
            // Seconds are required here: "07:45:00" passes, "07:45" does not.
            if (!FichiersAppHeure(c[3], l.heure, true)) {
                erreur = QStringLiteral("heure illisible « %1 » (hh:nn:ss attendu)").arg(c[3]);
                return false;
            }
            lecture.lignes << l;
            return true;
        });
}

TLectureAppareil<TLigneRepasScanner> LitRepasScanner(const QByteArray &octets, const QString &fichier)
{
    // Expects pupil number;date;meal type;restaurant, all four filled. Unlike the tablet files,
    // the first field is the pupil's numeric id, so zero and negative values are refused.
    return FichiersAppLit<TLigneRepasScanner>(
        octets, fichier, [](int numero, const QString &texte, auto &lecture, QString &erreur) {
            const QStringList c = texte.split(QLatin1Char(';'));
            if (c.size() < 4 || c[3].trimmed().isEmpty()) {
                erreur = FichiersAppIncomplete(c.size(), 4);
                return false;
            }
            TLigneRepasScanner l;
            l.ligne = numero;
            if (!FichiersAppEntier(c[0], l.eleveId) || l.eleveId <= 0) {
                erreur = QStringLiteral("numéro d'élève illisible « %1 »").arg(c[0]);
                return false;
            }
            if (!FichiersAppDate(c[1], l.date)) {
                erreur = FichiersAppDateIllisible(c[1]);
                return false;
            }
            if (!FichiersAppEntier(c[2], l.typeRepas)) {
                erreur = QStringLiteral("type de repas illisible « %1 »").arg(c[2]);
                return false;
            }
            if (!FichiersAppEntier(c[3], l.restaurantId)) {
                erreur = QStringLiteral("restaurant illisible « %1 »").arg(c[3]);
                return false;
            }
            lecture.lignes << l;
            return true;
        });
}

TLectureAppareil<TLignePresenceTelephone> LitPresencesTelephone(const QByteArray &octets,
                                                                const QString &fichier)
{
    return FichiersAppLit<TLignePresenceTelephone>(
        octets, fichier, [](int numero, const QString &texte, auto &lecture, QString &erreur) {
            // Empty parts are dropped before counting, unlike in the other readers. A trailing ';'
            // thus does no harm: "1;20240105;123;08:05;" has four parts. An empty field in the
            // middle leaves three, and the line is set aside.
            const QStringList c = texte.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (c.size() != 4) {
                // A line with another number of parts is noted by its number in `ignorees`, apart
                // from the errors, so the caller can treat it differently.
                lecture.ignorees << numero;
                return true;
            }
            TLignePresenceTelephone l;
            l.ligne = numero;
            // An unreadable code does not refuse the line: the code becomes 0 and the date and
            // time are still checked.
            if (!FichiersAppEntier(c[0], l.code))
                l.code = 0;
            if (!FichiersAppDate(c[1], l.date)) {
                erreur = FichiersAppDateIllisible(c[1]);
                return false;
            }
            l.identifiant = c[2].trimmed();
            // Seconds are optional for the phone, so both "08:05" and "08:05:30" are accepted.
            if (!FichiersAppHeure(c[3], l.heure, false)) {
                erreur = QStringLiteral("heure illisible « %1 » (hh:nn ou hh:nn:ss attendu)").arg(c[3]);
                return false;
            }
            lecture.lignes << l;
            return true;
        });
}

TLectureAppareil<TLignePresenceTablette> LitFichierPresencesTablette(const QString &chemin)
{
    return FichiersAppLitFichier(chemin, &LitPresencesTablette);
}

TLectureAppareil<TLigneRepasTablette> LitFichierRepasTablette(const QString &chemin)
{
    return FichiersAppLitFichier(chemin, &LitRepasTablette);
}

TLectureAppareil<TLigneScanGarderie> LitFichierScansGarderie(const QString &chemin)
{
    return FichiersAppLitFichier(chemin, &LitScansGarderie);
}

TLectureAppareil<TLigneRepasScanner> LitFichierRepasScanner(const QString &chemin)
{
    return FichiersAppLitFichier(chemin, &LitRepasScanner);
}

TLectureAppareil<TLignePresenceTelephone> LitFichierPresencesTelephone(const QString &chemin)
{
    return FichiersAppLitFichier(chemin, &LitPresencesTelephone);
}

TGenreFichierAppareil GenreFichierTablette(const QString &nom)
{
    // The comparison is case-sensitive, and "Presences" is tested first, so a name holding both
    // words counts as a presence file.
    if (nom.contains(QLatin1String("Presences")))
        return TGenreFichierAppareil::PresencesTablette;
    if (nom.contains(QLatin1String("Repas")))
        return TGenreFichierAppareil::RepasTablette;
    return TGenreFichierAppareil::Inconnu;
}

// The same word leads to another format than on the tablet: a scanner's "Presences" file is read
// as childcare scans, with code 80 and a time. Choose the function by the device, not by the file
// name.
TGenreFichierAppareil GenreFichierScanner(const QString &nom)
{
    if (nom.contains(QLatin1String("Presences")) || nom.contains(QLatin1String("ListGarderie")))
        return TGenreFichierAppareil::ScansGarderie;
    if (nom.contains(QLatin1String("Repas")))
        return TGenreFichierAppareil::RepasScanner;
    return TGenreFichierAppareil::Inconnu;
}

// ---- name listings and local names

QByteArray OctetsListeNoms(const QStringList &noms)
{
    // Our own file, read back only by us: UTF-8 keeps any name the server gives.
    QByteArray octets;
    // The reader drops one leading mark: a first name that starts with one keeps it.
    if (!noms.isEmpty() && noms.first().startsWith(QChar(0xFEFF)))
        octets = "\xEF\xBB\xBF";
    for (const QString &n : noms)
        octets += n.toUtf8() + "\r\n";
    return octets;
}

// Reads back what OctetsListeNoms wrote. Just one leading mark is dropped, so a first name that
// itself starts with a mark, written with an extra one in front, comes back whole.
QStringList LitListeNoms(const QByteArray &octets)
{
    QStringList noms;
    QByteArray corps = octets;
    if (corps.startsWith("\xEF\xBB\xBF"))
        corps.remove(0, 3);
    for (QByteArray l : corps.split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        // fromUtf8 would drop a mark at the start of every line, a name's own.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        // Trimming serves the blank test alone; the name is decoded from the untrimmed bytes,
        // because spaces at its ends belong to it.
        if (!l.trimmed().isEmpty())
            noms << utf8.decode(l);
    }
    return noms;
}

// Keeps the order and any duplicates of the listing. The folder entries "." and ".." are dropped
// because they are no files; with `sauteChiffres`, so is any name that starts with a digit 0 to 9.
QStringList NomsAFetcher(const QStringList &noms, bool sauteChiffres)
{
    QStringList retenus;
    for (const QString &n : noms) {
        if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
            continue;
        // The empty test above must come first, since at(0) needs at least one character.
        if (sauteChiffres && n.at(0) >= QLatin1Char('0') && n.at(0) <= QLatin1Char('9'))
            continue;
        retenus << n;
    }
    return retenus;
}

// Windows does not allow ':' in file names, so a remote name may have to lose it before it can be
// used locally.
QString NomLocalFichierDistant(const QString &nomDistant)
{
    QString nom = nomDistant;
    nom.remove(QLatin1Char(':'));
    return nom;
}

// Puts the date and time between name and extension, after dropping any folder part.
// "Repas.v2.txt" on 5 January 2024 at 08:05:09 becomes "Repas.v2 05-01-2024 08.05.09.txt": the
// base runs to the last dot, and dots replace the colons that Windows refuses.
QString NomFichierValide(const QString &nom, TDateTime quand)
{
    const QFileInfo fi(nom);
    const QString base = fi.completeBaseName();
    const QString ext = fi.suffix();
    const QString stamp = quand.ToDateTime().toString(QStringLiteral("dd-MM-yyyy HH.mm.ss"));
    return base + QLatin1Char(' ') + stamp + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

// With the year first and fixed widths, sorting the copies by name also sorts them by time.
QString NomCopieListPresences(TDateTime quand)
{
    return QStringLiteral("ListPresences-") + quand.ToDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".txt");
}

QString NomDossierPhotosTraitees(TDateTime quand)
{
    return QStringLiteral("PhotoScanner") +
           quand.ToDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

// Moves the file under a free name and gives that path back through `nouveauChemin`, which may be
// null and is set on success only. On failure `erreur` says whether the folder or the move was the
// problem.
bool MetFichierEnQuarantaine(const QString &fichier, const QString &dossierQuarantaine, QString &erreur,
                             QString *nouveauChemin)
{
    const QFileInfo source(fichier);
    QDir dossier(dossierQuarantaine);
    if (!dossier.exists()) {
        if (!QDir().mkpath(dossierQuarantaine)) {
            erreur = QStringLiteral("Le dossier « %1 » n'a pas pu être créé.").arg(dossierQuarantaine);
            return false;
        }
        // Access is limited to the owner only when the folder is made here; an existing folder
        // keeps its own permissions.
        QFile::setPermissions(dossierQuarantaine,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // QFile's rename and copy do not overwrite an existing file, so a free name is needed first.
    // If "Repas.txt" is taken, the next tries are "Repas (2).txt", then "Repas (3).txt".
    QString cible = dossier.filePath(source.fileName());
    for (int n = 2; QFileInfo::exists(cible); ++n)
        cible = dossier.filePath(
            QStringLiteral("%1 (%2)%3")
                .arg(source.completeBaseName())
                .arg(n)
                .arg(source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix()));
    // If the rename fails, a copy followed by a deletion is tried. It counts as done only when the
    // original is gone too, because a file left in place could be integrated again.
    if (!QFile::rename(fichier, cible) && !(QFile::copy(fichier, cible) && QFile::remove(fichier))) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être mis de côté dans « %2 ».")
                     .arg(source.fileName(), dossierQuarantaine);
        return false;
    }
    if (nouveauChemin)
        *nouveauChemin = cible;
    return true;
}

// ---- the photo date

TDateTime DatePhotosAppareils(TFamilleAppareil famille, const QString &site)
{
    // A pair read for the first time keeps the school-wide date it started
    // from, even if another exchange moves that date later.
    TQueryInternal ajout;
    // Although it answers a question, this function may write: it first creates the row when it is
    // missing, then reads it. The conflict clause leaves an existing row untouched, also when two
    // workstations ask at once.
    ajout.SQL().Add(
        QStringLiteral("INSERT INTO APPAREIL_PHOTO (FAMILLE, CODE_IMPLANTATION, DATE_PHOTOS) VALUES "
                       "(:iFamille, :sSite, :dDate) ON CONFLICT (FAMILLE, CODE_IMPLANTATION) DO NOTHING"));
    ajout.ParamByName(QStringLiteral("iFamille")).SetAsInteger(static_cast<int>(famille));
    ajout.ParamByName(QStringLiteral("sSite")).SetAsString(site.trimmed());
    // A zero date is stored as NULL, so that "no date yet" stays distinct from a real one in the
    // update's comparison.
    if (GlobalParams.TABL_PHOTO.IsZero())
        ajout.ParamByName(QStringLiteral("dDate")).Clear();
    else
        ajout.ParamByName(QStringLiteral("dDate")).SetAsDateTime(GlobalParams.TABL_PHOTO);
    ajout.ExecSQL();

    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DATE_PHOTOS FROM APPAREIL_PHOTO WHERE FAMILLE = :iFamille AND "
                               "CODE_IMPLANTATION = :sSite"));
    q.ParamByName(QStringLiteral("iFamille")).SetAsInteger(static_cast<int>(famille));
    q.ParamByName(QStringLiteral("sSite")).SetAsString(site.trimmed());
    q.Open();
    // No row or a NULL date gives a zero TDateTime; callers must test IsZero before using it as a
    // limit.
    if (q.Eof() || q.Fields(0).IsNull())
        return {};
    return q.Fields(0).AsDateTime();
}

// Take this before the first photo is sent and pass it to ConfirmeEnvoiPhotosAppareils afterwards.
// A photo changed during the sending is then later than the stored date. The server's clock is
// used so that all workstations compare the same time.
TDateTime DebutEnvoiPhotosAppareils()
{
    return DataModule1->GetServerDateTime();
}

void ConfirmeEnvoiPhotosAppareils(TFamilleAppareil famille, const QString &site, TDateTime debut)
{
    // Called for its side effect: it makes sure the row exists, since the UPDATE below would
    // otherwise change nothing for a new pair.
    DatePhotosAppareils(famille, site);
    // Two workstations sending at once: the later start wins, never the earlier.
    TQueryInternal q;
    // The condition lets the date move forward only. With 10:05 stored, a sending begun at 10:00
    // that finishes later changes no row; a NULL date is always replaced.
    q.SQL().Add(
        QStringLiteral("UPDATE APPAREIL_PHOTO SET DATE_PHOTOS = :dDate WHERE FAMILLE = :iFamille AND "
                       "CODE_IMPLANTATION = :sSite AND (DATE_PHOTOS IS NULL OR DATE_PHOTOS < :dDate2)"));
    // The same value is bound twice because the statement names it :dDate in one place and :dDate2
    // in the other.
    q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(debut);
    q.ParamByName(QStringLiteral("dDate2")).SetAsDateTime(debut);
    q.ParamByName(QStringLiteral("iFamille")).SetAsInteger(static_cast<int>(famille));
    q.ParamByName(QStringLiteral("sSite")).SetAsString(site.trimmed());
    q.ExecSQL();
}
