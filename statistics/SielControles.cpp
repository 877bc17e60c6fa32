/*
 * Takes one row of an imported pupil file through conversion, checks and the building of its
 * record. The order matters: PaysInconnusSiel reads the country names as the file gave them,
 * NormaliseLigneSiel then overwrites the cells with the school's codes, and the checks and
 * InfoSielDeLigne read those converted cells. Fields are found through the layout that
 * DispositionSiel gives for the source and the grid setting, so each step must receive the same
 * context. Nothing is kept between rows: the results are the changed cells, a message text or the
 * returned record.
 */
#include "statistics/SielImport.h"

#include "core/SchoolServices.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"

#include <QHash>

namespace {

using C = TChampSiel;

// Pads a short row with empty cells up to the position, so a line cut before its last fields can
// still be converted. The reference is into the list and must not be used after the list changes
// size.
QString &SielCellule(QStringList &cellules, int position)
{
    while (cellules.size() <= position)
        cellules.append(QString());
    return cellules[position];
}

// Applies `conversion` to the field's trimmed text, when the layout has it.
template <class Conversion>
void SielConvertit(QStringList &cellules, const TDispositionSiel &d, C champ, Conversion conversion)
{
    const int position = d[size_t(champ)];
    // A negative position means that the layout has no such field; the row is then left as it is,
    // without padding.
    if (position < 0)
        return;
    QString &cellule = SielCellule(cellules, position);
    // An empty or padded cell goes through the conversion too, which is how the defaults for empty
    // text below take effect.
    cellule = conversion(cellule.trimmed());
}

// The match is exact, case and accents included. The fallback decides what an unknown text
// becomes: SielReligion passes the text itself, the other tables pass an empty string.
QString SielTable(const QHash<QString, QString> &table, const QString &texte, const QString &autre)
{
    const auto it = table.constFind(texte);
    return it == table.constEnd() ? autre : it.value();
}

bool SielSpecialite(const QStringList &cellules, const TContexteSiel &c)
{
    // value() gives an empty string when the row has no such column, so a short row needs no
    // length test here.
    return c.source == TSourceSiel::Specialise && ContainsM(cellules.value(kSielColonneSpecialite));
}

const QString kSielLocaliteManquante = QStringLiteral("La localité est manquante");
const QString kSielDateNaissanceIncorrecte = QStringLiteral("La date de naissance est incorrecte");

} // namespace

// Accepts both the short codes and the full labels, and leaves an unknown text unchanged, so a
// cell that already holds the school's code passes through. RI and RM are easy to confuse: RI
// gives J and RM gives I.
QString SielReligion(const QString &texte)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("MO"), QStringLiteral("M")},
        {QStringLiteral("Morale non confessionnelle"), QStringLiteral("M")},
        {QStringLiteral("RC"), QStringLiteral("C")},
        {QStringLiteral("Religion catholique"), QStringLiteral("C")},
        {QStringLiteral("RM"), QStringLiteral("I")},
        {QStringLiteral("Religion islamique"), QStringLiteral("I")},
        {QStringLiteral("RP"), QStringLiteral("P")},
        {QStringLiteral("Religion protestante"), QStringLiteral("P")},
        {QStringLiteral("RO"), QStringLiteral("O")},
        {QStringLiteral("Religion orthodoxe"), QStringLiteral("O")},
        {QStringLiteral("RI"), QStringLiteral("J")},
        {QStringLiteral("Religion israelite"), QStringLiteral("J")},
        {QStringLiteral("Religion israélite"), QStringLiteral("J")},
        {QStringLiteral("DI"), QStringLiteral("D")},
        {QStringLiteral("Dispense du cours de rel/morale (2ème période P&C)"), QStringLiteral("D")},
        {QStringLiteral("Enseignement pédagogique alternatif"), QStringLiteral("E")},
    };
    return SielTable(table, texte, texte);
}

// An unknown code gives an empty text, so a second pass would erase the result: EN becomes A, and
// A is not a key.
QString SielLangue(const QString &texte)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("EN"), QStringLiteral("A")}, {QStringLiteral("NL"), QStringLiteral("N")},
        {QStringLiteral("DE"), QStringLiteral("D")}, {QStringLiteral("ES"), QStringLiteral("E")},
        {QStringLiteral("IT"), QStringLiteral("I")}, {QStringLiteral("RU"), QStringLiteral("R")},
        {QStringLiteral("CH"), QStringLiteral("C")},
    };
    return SielTable(table, texte, QString());
}

QString SielQualiteProEco(const QString &texte)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("1"), QStringLiteral("père")},
        {QStringLiteral("2"), QStringLiteral("mère")},
        {QStringLiteral("3"), QStringLiteral("parents")},
        {QStringLiteral("4"), QStringLiteral("conjoint")},
        {QStringLiteral("5"), QStringLiteral("frère/soeur")},
        {QStringLiteral("6"), QStringLiteral("oncle")},
        {QStringLiteral("7"), QStringLiteral("tuteur")},
        {QStringLiteral("8"), QStringLiteral("beau-père")},
        {QStringLiteral("A"), QStringLiteral("élève majeur")},
        {QStringLiteral("B"), QStringLiteral("grand père")},
        {QStringLiteral("C"), QStringLiteral("grand mère")},
        {QStringLiteral("D"), QStringLiteral("autre")},
    };
    return SielTable(table, texte, QString());
}

QString SielDateJourMoisAnnee(const QString &texte)
{
    // The length is tested first, so index 4 exists. A day-first date such as 17/05/2009 has a
    // digit there and is returned unchanged, which makes repeated calls harmless.
    if (texte.size() != 10 || texte[4] != u'/')
        return texte;
    return texte.mid(8, 2) + u'/' + texte.mid(5, 2) + u'/' + texte.left(4);
}

// Must run before NormaliseLigneSiel, which replaces an unknown name with the empty result of the
// lookup and so loses the text to report. Empty cells are not reported, and one row can yield up
// to four entries.
QList<std::pair<TChampSiel, QString>> PaysInconnusSiel(const QStringList &cellules, const TContexteSiel &c,
                                                       const TReferentielsSiel &r)
{
    QList<std::pair<TChampSiel, QString>> inconnus;
    if (c.source == TSourceSiel::ProEco)
        return inconnus;
    const TDispositionSiel &d = DispositionSiel(c.source, c.grillesSpes);
    for (C champ : {C::CodePaysNais, C::CodeNationalite, C::CodePays, C::Resp2CodePays}) {
        const QString pays = SielValeur(cellules, d, champ);
        if (!pays.isEmpty() && r.codePays(pays).isEmpty())
            inconnus.append({champ, pays});
    }
    return inconnus;
}

QString LignePaysInconnuSiel(const QString &nom, const QString &prenom, const QString &matricule,
                             TChampSiel champ, const QString &pays)
{
    const std::pair<C, const char16_t *> gardes[] = {
        {C::CodeNationalite, u"la nationalité enregistrée est conservée."},
        {C::CodePays, u"le pays de l'adresse enregistré est conservé."},
        {C::Resp2CodePays, u"le pays du second responsable enregistré est conservé."},
    };
    // The birth country is the default wording; the loop replaces it for the three other country
    // fields, so a field missing from the table would get this text.
    QString garde = QStringLiteral("le pays de naissance enregistré est conservé.");
    for (const auto &[autre, texte] : gardes)
        if (autre == champ)
            garde = QString::fromUtf16(texte);
    // The five texts are substituted in a single arg() call, so a percent sign followed by a digit
    // inside a name is not taken for a placeholder.
    return QStringLiteral(
               "Pays inconnu pour l'élève %1 %2 (matricule %3) : « %4 » n'est pas dans la liste des "
               "pays, %5")
        .arg(nom, prenom, matricule, pays, garde);
}

void NormaliseLigneSiel(QStringList &cellules, const TContexteSiel &c, const TReferentielsSiel &r)
{
    const TDispositionSiel &d = DispositionSiel(c.source, c.grillesSpes);
    const bool proEco = c.source == TSourceSiel::ProEco;
    const bool fondamental = c.source == TSourceSiel::Fondamental;
    if (!proEco) {
        const auto pays = [&r](const QString &libelle) { return r.codePays(libelle); };
        for (C champ : {C::CodePaysNais, C::CodePays, C::CodeNationalite, C::Resp2CodePays})
            SielConvertit(cellules, d, champ, pays);
        // Comes after the country lookup, so that both an empty nationality and one the table does
        // not know end as a dash.
        if (fondamental)
            SielConvertit(cellules, d, C::CodeNationalite,
                          [](const QString &t) { return t.isEmpty() ? QStringLiteral("-") : t; });
        // Unlike a country, a commune that the table does not know keeps the file's text, so the
        // birthplace is not lost.
        SielConvertit(cellules, d, C::LieuNaissance, [&r](const QString &t) {
            const QString commune = r.commune(t);
            return commune.isEmpty() ? t : commune;
        });
    }
    SielConvertit(cellules, d, C::CodeReligion, SielReligion);
    if (!proEco) {
        for (C champ : {C::Langue1, C::Langue2, C::Langue3, C::Langue4, C::Langue5, C::Langue6})
            SielConvertit(cellules, d, champ, SielLangue);
        // Only the letter O gives I; every other text, an empty cell included, gives E.
        SielConvertit(cellules, d, C::CodeIntExt, [](const QString &t) {
            return t == QStringLiteral("O") ? QStringLiteral("I") : QStringLiteral("E");
        });
    } else {
        SielConvertit(cellules, d, C::QualiteResp, SielQualiteProEco);
    }
    if (!proEco) {
        for (C champ : {C::DateColonne1, C::DateColonne2, C::InscriptionDate})
            SielConvertit(cellules, d, champ, SielDateJourMoisAnnee);
        // The birth date must be turned day-first before the 00/00 test further down: 2015/00/00
        // becomes 00/00/2015, and then 01/01/2015.
        if (fondamental)
            SielConvertit(cellules, d, C::NaissanceDate, SielDateJourMoisAnnee);
    }
    // In two-year mode an empty class becomes A, so the missing-class check no longer stops the
    // row.
    if (c.deuxAnnees)
        SielConvertit(cellules, d, C::SousClasse,
                      [](const QString &t) { return t.isEmpty() ? QStringLiteral("A") : t; });
    // Replaces an unknown day and month by 1 January and keeps the year. Both must be zero:
    // 00/05/2015 is left alone.
    SielConvertit(cellules, d, C::NaissanceDate, [](const QString &t) {
        return t.startsWith(QStringLiteral("00/00")) ? QStringLiteral("01/01") + t.mid(5) : t;
    });
    // Cutting to one letter comes last and keeps these rows within the one-character limit that
    // ControleLigneSiel sets on the class.
    if (fondamental)
        SielConvertit(cellules, d, C::SousClasse, [](const QString &t) { return t.left(1); });
}

bool SielLigneFondamentale(const QStringList &cellules, const TContexteSiel &c)
{
    return c.source == TSourceSiel::Fondamental || SielSpecialite(cellules, c);
}

bool SielDateNaissanceValide(const QString &texte, bool fondamental, TDateTime aujourdhui)
{
    const TDateTime naissance = ParseDateLenient(texte);
    if (naissance.IsZero())
        return false;
    // The comparison is strict: outside the fundamental level a result of 8 is refused and 9
    // accepted, while at that level 1 is refused and 2 accepted.
    return YearsBetween(naissance, aujourdhui) > (fondamental ? 1 : 8);
}

QString ControleLigneSiel(const QStringList &cellules, const TContexteSiel &c)
{
    const TDispositionSiel &d = DispositionSiel(c.source, c.grillesSpes);
    const auto v = [&](C champ) { return SielValeur(cellules, d, champ); };
    const bool special = c.source == TSourceSiel::Specialise;
    const bool fondamental = SielLigneFondamentale(cellules, c);
    const bool grilleLibre = c.source == TSourceSiel::Fondamental || SielSpecialite(cellules, c);
    const bool dateValide = SielDateNaissanceValide(v(C::NaissanceDate), fondamental, c.aujourdhui);
    const TDateTime naissance = ParseDateLenient(v(C::NaissanceDate));
    bool cpEntier = false;
    // Both the flag and the value are tested below: a text that is not a whole number leaves the
    // flag false, and 0 converts but is refused as well.
    const int cp = v(C::CodePostal).toInt(&cpEntier);

    struct Controle
    {
        bool echoue;
        const char16_t *texte;
    };
    // All the conditions are computed while the array is built, so each must hold up on a bad row:
    // dateValide comes before IsAdult to keep an unreadable birth date out of it. The order sets
    // the message: an empty postal code is reported as missing, not as incorrect. Special teaching
    // skips the checks on study year, class length and birth date, but requires a responsable
    // whatever the age. An implantation of 0 is accepted from ProEco alone.
    const Controle controles[] = {
        {v(C::Matricule).isEmpty(), u"Le matricule de l'élève est manquant"},
        {!special && v(C::ClasseCode).isEmpty(), u"Le code année étude est manquant"},
        {v(C::SousClasse).isEmpty(), u"La classe est manquante"},
        {!special && v(C::SousClasse).size() > 1, u"Le nom de la classe est trop longue"},
        {!grilleLibre && !c.deuxAnnees && v(C::GrilleCode).isEmpty(), u"Le code grille est manquant"},
        {!grilleLibre && v(C::GrilleCode).contains(u'\''), u"Le code grille contient un apostrophe"},
        {!grilleLibre && v(C::GrilleCode).contains(u'"'), u"Le code grille contient un guillemet"},
        {v(C::Nom).isEmpty(), u"Le nom de l'élève est manquant"},
        {v(C::Sexe).isEmpty(), u"Le code sexe est manquant"},
        {v(C::LieuNaissance).isEmpty(), u"Le lieu de naissance est manquant"},
        {v(C::CodePaysNais).isEmpty(), u"Le pays de naissance est manquant"},
        {!special && !dateValide, u"La date de naissance est incorrecte"},
        {!fondamental && v(C::CodeNationalite).isEmpty(), u"La nationalité est manquante"},
        {v(C::Adresse).isEmpty(), u"L'adresse est manquante"},
        {v(C::CodePostal).isEmpty(), u"Le code postal est manquant"},
        {!cpEntier || cp == 0, u"Le code postal est incorrect"},
        {v(C::CodePays) == QStringLiteral("BE") && v(C::Localite).isEmpty(), u"La localité est manquante"},
        {(special || (dateValide && !IsAdult(naissance, c.aujourdhui))) && v(C::NomResp).isEmpty(),
         u"Le nom du responsable est manquant"},
        {v(C::CodeImplantation).isEmpty() ||
             (c.source != TSourceSiel::ProEco && v(C::CodeImplantation) == QStringLiteral("0")),
         u"Le code implantation est incorrect"},
        {StrToDateDefault(v(C::InscriptionDate), TDateTime()).IsZero(), u"Date de prise effet incorrecte"},
    };
    // The first failure ends the search, so a row with several errors shows one message at a time.
    for (const Controle &controle : controles)
        if (controle.echoue)
            return QString::fromUtf16(controle.texte);
    return QString();
}

QString AnomalieLigneSiel(const QStringList &cellules, const TContexteSiel &c)
{
    const TDispositionSiel &d = DispositionSiel(c.source, c.grillesSpes);
    // A Belgian address without a locality has already been refused by ControleLigneSiel; for the
    // other countries, or an empty country code, it is a mere anomaly. It also hides a birth date
    // anomaly on the same row.
    if (SielValeur(cellules, d, C::Localite).isEmpty() &&
        SielValeur(cellules, d, C::CodePays) != QStringLiteral("BE"))
        return kSielLocaliteManquante;
    // ControleLigneSiel leaves the birth date of special-teaching rows unchecked, so it is
    // reported here without blocking the transfer.
    if (c.source == TSourceSiel::Specialise &&
        !SielDateNaissanceValide(SielValeur(cellules, d, C::NaissanceDate),
                                 SielLigneFondamentale(cellules, c), c.aujourdhui))
        return kSielDateNaissanceIncorrecte;
    return QString();
}

QString ResumeControlesSiel(int erreurs, int anomalies)
{
    if (erreurs == 0 && anomalies == 0)
        return QString();
    QString texte;
    if (erreurs == 1)
        texte += QStringLiteral("Une erreur a été trouvée.");
    else if (erreurs > 1)
        texte += QString::number(erreurs) + QStringLiteral(" erreurs ont été trouvées.");
    // The line break separates the two counts, so it is added only when both are present: 2 errors
    // and 1 anomaly give two lines, 2 errors alone give one.
    if (erreurs > 0 && anomalies > 0)
        texte += CRLF;
    if (anomalies == 1)
        texte += QStringLiteral("Une anomalie non bloquante a été détectée.");
    else if (anomalies > 1)
        texte += QString::number(anomalies) + QStringLiteral(" anomalies non bloquantes ont été détectées.");
    texte += CRLF + QStringLiteral("Vous pouvez continuer la procédure.");
    if (erreurs > 0)
        texte +=
            QStringLiteral(" Veuillez noter que les élèves en erreur ne seront pas transférés dans Quio.");
    texte +=
        CRLF +
        QStringLiteral(
            "Les anomalies et les erreurs sont indiquées en orange et rouge dans le tableau ci-dessous.");
    if (erreurs > 0)
        texte += CRLF + QStringLiteral("L'onglet \"Anomalies\" reprend la liste les erreurs trouvées.") +
                 CRLF + CRLF +
                 QStringLiteral("Un document récapitulatif est disponible via l'icône \"imprimer\".");
    return texte;
}

// Expects cells already converted by NormaliseLigneSiel and does no checking itself; a field
// absent from the layout arrives as an empty text.
TInfoSiel InfoSielDeLigne(const QStringList &cellules, const TContexteSiel &c)
{
    const TDispositionSiel &d = DispositionSiel(c.source, c.grillesSpes);
    const auto v = [&](C champ) { return SielValeur(cellules, d, champ); };
    TInfoSiel i;
    i.CodeImplantation = v(C::CodeImplantation);
    i.Matricule = v(C::Matricule);
    i.Sexe = v(C::Sexe);
    i.NaissanceDate = ParseDateLenient(v(C::NaissanceDate));
    i.CodePaysNais = v(C::CodePaysNais);
    i.LieuNaissance = v(C::LieuNaissance);
    i.Nom = v(C::Nom);
    i.Prenom = v(C::Prenom);
    i.Adresse = v(C::Adresse);
    i.Numero = v(C::Numero);
    i.NumBoite = v(C::NumBoite);
    i.CodePostal = v(C::CodePostal);
    i.Localite = v(C::Localite);
    i.CodePays = v(C::CodePays);
    i.CodeNationalite = v(C::CodeNationalite);
    i.Niss = v(C::Niss);
    // The record holds at most 10 characters of the class code here; Reserve below receives the
    // same cell uncut.
    i.ClasseCode = v(C::ClasseCode).left(10);
    i.LibelleClasse = v(C::DateColonne1);
    i.InscriptionDate = StrToDateDefault(v(C::InscriptionDate), TDateTime());
    i.SousClasse = v(C::SousClasse);
    i.LibelleGrille = v(C::TexteColonne);
    i.NomResp = v(C::NomResp);
    i.PrenomResp = v(C::PrenomResp);
    i.QualiteResp = v(C::QualiteResp);
    i.TelDomicile = v(C::TelDomicile);
    i.TelBureau = v(C::TelBureau);
    i.Telephone3 = v(C::Telephone3);
    i.Mail = v(C::Mail);
    i.Resp2Nom = v(C::Resp2Nom);
    i.Resp2Prenom = v(C::Resp2Prenom);
    i.Resp2Qualite = v(C::Resp2Qualite);
    i.Resp2Telephone1 = v(C::Resp2Telephone1);
    i.Resp2Telephone2 = v(C::Resp2Telephone2);
    i.Resp2Telephone3 = v(C::Resp2Telephone3);
    i.Resp2Mail = v(C::Resp2Mail);
    i.Resp2Adresse = v(C::Resp2Adresse);
    i.Resp2Numero = v(C::Resp2Numero);
    i.Resp2NumBoite = v(C::Resp2NumBoite);
    i.Resp2CodePostal = v(C::Resp2CodePostal);
    i.Resp2Localite = v(C::Resp2Localite);
    i.Resp2CodePays = v(C::Resp2CodePays);
    i.GrilleCode = v(C::GrilleCode).left(15);
    i.CodeReligion = v(C::CodeReligion);
    i.CodeLangue1 = v(C::Langue1);
    i.CodeLangue2 = v(C::Langue2);
    i.CodeLangue3 = v(C::Langue3);
    i.CodeLangueAlt1 = v(C::Langue4);
    i.CodeLangueAlt2 = v(C::Langue5);
    i.CodeLangueAlt3 = v(C::Langue6);
    i.CodeIntExt = v(C::CodeIntExt);
    i.Reserve = v(C::ClasseCode);
    i.Fondamental = SielLigneFondamentale(cellules, c);
    if (c.source != TSourceSiel::Specialise)
        return i;

    // Special teaching: one class per form and phase, its codes in column 22.
    i.SousClasse = QStringLiteral("A");
    // A special-teaching row can pass the checks without a readable birth date. This gives it a
    // date in the file's year, if that year is known; otherwise the date stays zero.
    if (i.NaissanceDate.IsZero() && c.anneeFichier > 0)
        i.NaissanceDate = MakeDate(1, 9, c.anneeFichier);
    i.Type = cellules.value(kSielColonneType).trimmed().remove(u'T');
    const QString specialite = cellules.value(kSielColonneSpecialite).trimmed();
    // Looks for the phase after a space anywhere in the cell. If several match, the highest one
    // stays, and a part after a dash replaces it below.
    for (int phase = 1; phase <= 3; ++phase)
        if (specialite.contains(QStringLiteral(" PH%1").arg(phase)))
            i.PhaseSp = QString::number(phase);
    // split() returns at least one part, even for an empty cell, so first() is valid. For F1 - PH2
    // the parts give form 1 and phase 2.
    const QStringList parties = specialite.split(u'-');
    const QString premiere = parties.first().trimmed();
    // An M in the first part means a maturity and leaves the form empty; otherwise the form is set
    // and the maturity left empty. The temporary copy is needed because remove() modifies its
    // string.
    if (ContainsM(premiere))
        i.Maturite = QString(premiere).remove(u'M');
    else
        i.Forme = QString(premiere).remove(u'F');
    // The second part takes precedence over the phase found by the loop. It also works without the
    // prefix: F3-2 gives phase 2.
    if (parties.size() > 1)
        i.PhaseSp = parties[1].trimmed().remove(QStringLiteral("PH"));
    return i;
}
