/*
 * Reads SMS statuses from XML and writes them to the SMS rows of DOCUMENT_ELEVE. There are two
 * paths: one reads the whole file into a list, which a second call then stores; the other reads
 * the file in chunks and updates the table report by report, so a late error has to be undone by a
 * rollback. In both, the first element is the root carrying record_count, and each element
 * directly below it is one record, whatever its tag. Faults in the content come back as French
 * text, while database exceptions propagate. A transaction is opened, and ended, here only when
 * the caller has none open.
 */
#include "discipline/StatutsSms.h"

#include "core/Database.h"
#include "core/base/XmlReading.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {

// Returns the error text, empty on success. `ou` ends the sentence with the place, such as "à
// l'enregistrement 3". Numbers are read in base 10 only, so "0x10" is refused, and "12.5" as well.
QString StatutsSmsAttributEntier(const QXmlStreamAttributes &attributs, const QString &nom, const QString &ou,
                                 int &valeur)
{
    if (!attributs.hasAttribute(nom))
        return QStringLiteral("l'attribut « %1 » manque %2.").arg(nom, ou);
    const QString texte = attributs.value(nom).toString().trimmed();
    bool ok = false;
    valeur = texte.toInt(&ok, 10);
    if (!ok)
        return QStringLiteral("l'attribut « %1 » %2 n'est pas un nombre entier (« %3 »).")
            .arg(nom, ou, texte);
    return QString();
}

// A blank identifier would match every row whose own is blank.
QString StatutsSmsAttributTexte(const QXmlStreamAttributes &attributs, const QString &nom, const QString &ou,
                                QString &valeur)
{
    if (!attributs.hasAttribute(nom))
        return QStringLiteral("l'attribut « %1 » manque %2.").arg(nom, ou);
    valeur = attributs.value(nom).toString().trimmed();
    if (valeur.isEmpty())
        return QStringLiteral("l'attribut « %1 » est vide %2.").arg(nom, ou);
    return QString();
}

const QString kStatutsSmsSource = QStringLiteral("des statuts de SMS");

} // namespace

// ---- route 3

bool LitStatutsSms(const QByteArray &xml, QList<TStatutSms> &statuts, QString &erreur)
{
    statuts.clear();
    erreur.clear();
    if (XmlDeclareDtd(xml)) {
        erreur = XmlDtdRefusee(kStatutsSmsSource);
        // Lower-cased to match the other messages, which begin with a small letter.
        erreur[0] = erreur[0].toLower();
        return false;
    }
    QXmlStreamReader lecteur(xml);
    int annonces = 0;
    bool racine = false;
    // Records gather here and reach `statuts` only once the whole file has passed, so a false
    // return leaves the caller's list empty.
    QList<TStatutSms> lus;
    while (!lecteur.atEnd()) {
        if (XmlLitSuivant(lecteur, kStatutsSmsSource) != QXmlStreamReader::StartElement)
            continue;
        // The root is recognised by its position, not its name, and must carry a whole
        // record_count.
        if (!racine) {
            racine = true;
            erreur = StatutsSmsAttributEntier(lecteur.attributes(), QStringLiteral("record_count"),
                                              QStringLiteral("sur l'élément racine"), annonces);
            if (!erreur.isEmpty())
                return false;
            continue;
        }
        const QString ou = QStringLiteral("à l'enregistrement %1").arg(lus.size() + 1);
        TStatutSms statut;
        erreur = StatutsSmsAttributEntier(lecteur.attributes(), QStringLiteral("StatusCode"), ou,
                                          statut.StatusCode);
        // Read only if StatusCode was good, so the first error is the one reported.
        if (erreur.isEmpty())
            erreur = StatutsSmsAttributEntier(lecteur.attributes(), QStringLiteral("ClientSmsID"), ou,
                                              statut.ClientSmsId);
        if (!erreur.isEmpty())
            return false;
        lus << statut;
        // A record's own children are not records.
        lecteur.skipCurrentElement();
    }
    // The loop also ends on a parsing error, so this test must come before the counts are
    // compared. An empty file has no root and gets the second message.
    if (lecteur.hasError() || !racine) {
        erreur = racine ? QStringLiteral("le fichier n'est pas un XML valide (ligne %1 : %2).")
                              .arg(lecteur.lineNumber())
                              .arg(lecteur.errorString())
                        : QStringLiteral("le fichier ne contient aucun élément XML.");
        return false;
    }
    // Catches a file that is well formed but incomplete: 3 announced and 2 present refuses
    // everything.
    if (annonces != lus.size()) {
        erreur = QStringLiteral("le fichier annonce %1 enregistrements mais en contient %2.")
                     .arg(annonces)
                     .arg(lus.size());
        return false;
    }
    statuts = lus;
    return true;
}

int EnregistreStatutsSms(const QList<TStatutSms> &statuts, TDatabase *db,
                         const std::function<void(int, int)> &avancement)
{
    if (!db)
        db = DataModule1->DBItm;
    // The gateway's answer, recorded by the program for any user who asks
    // it: no edit of the user's, so no right asked.
    const bool propre = !db->InTransaction();
    // Inside a caller's transaction, the commit or rollback is left to that caller.
    if (propre)
        db->StartTransaction();
    int changees = 0;
    try {
        TQuery maj(db);
        // Type 2 is the SMS row. The SMS_ID > 0 condition keeps a ClientSmsID of 0 or less from
        // matching anything.
        maj.SQL().Add(QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = :sStatus WHERE SMS_ID = :sSMSID "
                                     "AND TYPE_COMMUNIC = 2 AND SMS_ID > 0"));
        for (int k = 0; k < statuts.size(); ++k) {
            if (avancement)
                avancement(k + 1, int(statuts.size()));
            maj.ParamByName(QStringLiteral("sStatus")).SetAsInteger(statuts[k].StatusCode);
            maj.ParamByName(QStringLiteral("sSMSID")).SetAsInteger(statuts[k].ClientSmsId);
            maj.ExecSQL();
            // Counts rows, not statuses: an unknown identifier adds nothing. A negative count from
            // the query is taken as 0.
            changees += qMax(0, maj.RowsAffected());
        }
    } catch (...) {
        if (propre)
            db->Rollback();
        throw;
    }
    if (propre)
        db->Commit();
    return changees;
}

// ---- route 4 and the new module

QString DecodeWindows1252(const QByteArray &octets)
{
    static const char16_t haut[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // One byte gives exactly one character, so a file can be decoded in chunks without a character
    // being cut at a boundary.
    QString texte(octets.size(), Qt::Uninitialized);
    QChar *sortie = texte.data();
    for (const char c : octets) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // miss the table. Only 0x80 to 0x9F go through it: 0x85 takes haut[5], while 0xE9 stays
        // U+00E9.
        const auto u = static_cast<unsigned char>(c);
        *sortie++ = (u >= 0x80 && u < 0xA0) ? QChar(haut[u - 0x80]) : QChar(u);
    }
    return texte;
}

// Hands each report to `recu` as soon as its attributes are read, before the rest of the file is
// checked. A false return can therefore follow several calls, and the caller must be able to undo
// them. `annonces` is set before the first call; it is not compared with the number of reports
// read.
bool LitAccusesSms(QIODevice &fichier, TSourceAccusesSms source, int &annonces,
                   const std::function<void(const TAccuseSms &)> &recu, QString &erreur)
{
    annonces = 0;
    erreur.clear();
    const bool nouveau = source == TSourceAccusesSms::NouveauModule;
    QXmlStreamReader lecteur;
    // Gives the reader the next 256 KiB at most; false when nothing more can be read.
    const auto alimente = [&]() -> bool {
        const QByteArray morceau = fichier.read(256 * 1024);
        if (morceau.isEmpty())
            return false;
        // Text handed over as characters: the reader keeps it so and does
        // not apply the file's declared encoding.
        if (nouveau)
            lecteur.addData(DecodeWindows1252(morceau));
        else
            lecteur.addData(morceau);
        return true;
    };
    alimente();
    bool racine = false;
    int rang = 0;
    for (;;) {
        const QXmlStreamReader::TokenType type = XmlLitSuivant(lecteur, kStatutsSmsSource);
        if (lecteur.hasError()) {
            // A premature end only means that the current chunk is used up. The reader resumes
            // where it stopped once data is added, so the error is final only when the file has no
            // more.
            if (lecteur.error() == QXmlStreamReader::PrematureEndOfDocumentError && alimente())
                continue;
            break;
        }
        if (type == QXmlStreamReader::EndDocument)
            break;
        if (type != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributs = lecteur.attributes();
        if (!racine) {
            racine = true;
            erreur = StatutsSmsAttributEntier(attributs, QStringLiteral("record_count"),
                                              QStringLiteral("sur l'élément racine"), annonces);
            if (!erreur.isEmpty())
                return false;
            continue;
        }
        ++rang;
        const QString ou = QStringLiteral("à l'enregistrement %1").arg(rang);
        TAccuseSms accuse;
        erreur = StatutsSmsAttributEntier(attributs, QStringLiteral("StatusCode"), ou, accuse.StatusCode);
        if (erreur.isEmpty())
            erreur = StatutsSmsAttributTexte(attributs, QStringLiteral("SmsID"), ou, accuse.SmsId);
        // The recipient's number is required only from the new module, whose update matches on it
        // as well.
        if (erreur.isEmpty() && nouveau)
            erreur = StatutsSmsAttributTexte(attributs, QStringLiteral("GsmDest"), ou, accuse.GsmDest);
        if (!erreur.isEmpty())
            return false;
        if (recu)
            recu(accuse);
        // A report's own children are not reports; skipping them may need
        // more of the file.
        int profondeur = 1;
        // Depth 1 is the report itself: a child raises it to 2 and its end brings it back to 1,
        // then the report's own end gives 0. Done by hand because each step may have to load
        // another chunk.
        while (profondeur > 0) {
            const QXmlStreamReader::TokenType t = XmlLitSuivant(lecteur, kStatutsSmsSource);
            if (lecteur.hasError()) {
                if (lecteur.error() == QXmlStreamReader::PrematureEndOfDocumentError && alimente())
                    continue;
                break;
            }
            if (t == QXmlStreamReader::StartElement)
                ++profondeur;
            else if (t == QXmlStreamReader::EndElement)
                --profondeur;
        }
        // The break above left only the inner loop; an error must end the outer one too.
        if (lecteur.hasError())
            break;
    }
    if (lecteur.hasError()) {
        // A custom error already carries its own sentence, so no line number or XML wording is
        // added.
        if (lecteur.error() == QXmlStreamReader::CustomError) {
            erreur = lecteur.errorString();
            erreur[0] = erreur[0].toLower();
        } else {
            erreur = QStringLiteral("le fichier n'est pas un XML valide (ligne %1 : %2).")
                         .arg(lecteur.lineNumber())
                         .arg(lecteur.errorString());
        }
        return false;
    }
    if (!racine) {
        erreur = QStringLiteral("le fichier ne contient aucun élément XML.");
        return false;
    }
    return true;
}

QString TexteSynchroSms(const TDateTime &moment)
{
    // Fixed width on a 24-hour clock: 5 March 2024 at 14:07:09 gives "20240305140709".
    return moment.ToDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Applies the reports while the file is being read, then records the synchronisation date, all in
// one transaction. A bad file or a missing parameter row gives Ok false with a message; a database
// failure throws.
TBilanAccusesSms AppliqueAccusesSms(QIODevice &fichier, TSourceAccusesSms source, const QString &codeSynchro,
                                    const TDateTime &synchro, TDatabase *db,
                                    const std::function<void(int, int)> &avancement)
{
    if (!db)
        db = DataModule1->DBItm;
    TBilanAccusesSms bilan;
    const bool nouveau = source == TSourceAccusesSms::NouveauModule;
    // The relay's answer, recorded by the program for any user who asks it:
    // no edit of the user's, so no right asked.
    const bool propre = !db->InTransaction();
    if (propre)
        db->StartTransaction();
    try {
        TQuery maj(db);
        // The new module's reports must match both the identifier and the number; the others match
        // on SMS_OVH_ID alone.
        maj.SQL().Add(
            nouveau ? QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = :sStatus WHERE SMS_UID = "
                                     ":sSMSID AND NUM_TEL = :sNumero AND TYPE_COMMUNIC = 2")
                    : QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = :sStatus WHERE SMS_OVH_ID = "
                                     ":sSMSID AND TYPE_COMMUNIC = 2"));
        int maximum = 0;
        bool compteLu = false;
        const auto recu = [&](const TAccuseSms &accuse) {
            // The announced count is known only once the root is read, so it is picked up at the
            // first report.
            if (!compteLu) {
                compteLu = true;
                maximum = bilan.Annonces;
            }
            ++bilan.Lus;
            // The new module's count of 0 or less means no report to take.
            if (nouveau && bilan.Annonces <= 0)
                return;
            // Keeps the progress short of its end while reports still arrive. With 2 announced,
            // the calls are 1 of 2, then 2 of 3, and the closing call below gives 3 of 3.
            if (bilan.Lus >= maximum)
                maximum = bilan.Lus + 1;
            if (avancement)
                avancement(bilan.Lus, maximum);
            maj.ParamByName(QStringLiteral("sStatus")).SetAsInteger(accuse.StatusCode);
            maj.ParamByName(QStringLiteral("sSMSID")).SetAsString(accuse.SmsId);
            // The number is compared in its "00" form: "+32" becomes "0032". The replacement works
            // on a copy, leaving the report unchanged.
            if (nouveau)
                maj.ParamByName(QStringLiteral("sNumero"))
                    .SetAsString(QString(accuse.GsmDest).replace(QLatin1Char('+'), QLatin1String("00")));
            maj.ExecSQL();
            bilan.Changees += qMax(0, maj.RowsAffected());
        };
        bilan.Ok = LitAccusesSms(fichier, source, bilan.Annonces, recu, bilan.Erreur);
        if (bilan.Ok && avancement && !(nouveau && bilan.Annonces <= 0)) {
            const int fin = qMax(maximum, bilan.Annonces);
            avancement(fin, fin);
        }
        // Written only after the whole file was accepted, so the date never moves forward for a
        // refused one. An empty code skips this step.
        if (bilan.Ok && !codeSynchro.isEmpty()) {
            TQuery param(db);
            param.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
            param.ParamByName(QStringLiteral("sValeur")).SetAsString(TexteSynchroSms(synchro));
            param.ParamByName(QStringLiteral("sCode")).SetAsString(codeSynchro);
            param.ExecSQL();
            // The UPDATE does not create the parameter, so its row must exist; otherwise the whole
            // operation counts as failed, statuses included.
            if (param.RowsAffected() <= 0) {
                bilan.Ok = false;
                bilan.Erreur =
                    QStringLiteral("Erreur lors de la mise à jour de la date de synchronisation des SMS.");
            } else {
                bilan.SynchroEcrite = true;
            }
        }
    } catch (...) {
        if (propre)
            db->Rollback();
        throw;
    }
    // Failures reported without an exception end here. The results are reset to agree with the
    // rollback, while Lus, Annonces and Erreur are kept for the caller. Under a caller's
    // transaction, the updates already made stay pending until that caller rolls back.
    if (!bilan.Ok) {
        if (propre)
            db->Rollback();
        bilan.Changees = 0;
        bilan.SynchroEcrite = false;
        return bilan;
    }
    if (propre)
        db->Commit();
    return bilan;
}
