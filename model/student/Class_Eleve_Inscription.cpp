// The pupil's writers that only the enrolment uses: matricules, previous
// school and photo.
#include "model/student/Class_Eleve.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/student/EcritureEleve.h"
#include "platform/TDatabase.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

using namespace EcritureEleve;

namespace {

// Value of TABLE_NAME that identifies the matricule row in COUNTERS.
const QString kInscriptionCompteurMatricule = QStringLiteral("MATRICULE");

// Longer numbers are not counted: the counter holds 32 bits, and the unused
// check below still keeps the drawn matricule apart from them.
bool InscriptionMatriculeNumerique(const QString &matricule, qint64 &valeur)
{
    // Nine digits reach 999999999 at most, which fits in 32 bits. Leading zeros count towards the
    // length, and "0123" gives 123. valeur is left untouched when the answer is false.
    if (matricule.isEmpty() || matricule.size() > 9)
        return false;
    for (const QChar c : matricule)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    valeur = matricule.toLongLong();
    return true;
}

// Compares the text, not the number: a stored "0123" does not make "123" taken.
bool InscriptionMatriculePris(const QString &matricule)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE MATRICULE = :sMatricule"));
    q.ParamByName(QStringLiteral("sMatricule")).SetAsString(matricule);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// INFO_ELEVE's column of the pupil, the row inserted when there is none.
int InscriptionEcritInfoEleve(int eleveId, const char *colonne, int valeur)
{
    // The name is spliced into both statements because a column cannot be a bound parameter, so
    // callers must pass a fixed name.
    const QString nom = QLatin1String(colonne);
    TQueryInternal maj;
    maj.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET %1 = :iValeur WHERE ELEVE_ID = :nEleveId").arg(nom));
    maj.ParamByName(QStringLiteral("iValeur")).SetAsInteger(valeur);
    maj.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    maj.ExecSQL();
    // No row updated means the pupil has no INFO_ELEVE row yet, and only then is one inserted with
    // this single column filled.
    if (maj.RowsAffected() > 0)
        return maj.RowsAffected();
    TQueryInternal ins;
    ins.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, %1) VALUES (:nEleveId, :iValeur)").arg(nom));
    ins.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    ins.ParamByName(QStringLiteral("iValeur")).SetAsInteger(valeur);
    ins.ExecSQL();
    return ins.RowsAffected();
}

} // namespace

// Draws the next free number and records it in COUNTERS within the same Ecrit call. Each
// successful call moves the counter on, even if the caller never gives the matricule to a pupil;
// nothing is written to ELEVES here.
QString TEleve::NextMatricule() const
{
    QString matricule;
    Ecrit([&] {
        qint64 plusGrand = 0;
        {
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE MATRICULE IS NOT NULL"));
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                qint64 valeur = 0;
                // Matricules with letters or more than nine digits are skipped and do not raise
                // the maximum.
                if (InscriptionMatriculeNumerique(q.Fields(0).AsString().trimmed(), valeur))
                    plusGrand = std::max(plusGrand, valeur);
            }
        }
        qint64 compteur = 0;
        // Kept apart from compteur because a counter row may itself hold 0; it decides between
        // UPDATE and INSERT below.
        bool present = false;
        {
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = :sNom"));
            q.ParamByName(QStringLiteral("sNom")).SetAsString(kInscriptionCompteurMatricule);
            q.Open();
            present = !q.IsEmpty();
            if (present)
                compteur = q.Fields(0).AsLargeInt();
        }
        // Starting from the larger of the two keeps the draw above both: with a counter at 120 and
        // a highest matricule of 135, the first number tried is 136.
        qint64 valeur = std::max(compteur, plusGrand);
        // A matricule typed by hand may sit just above the counter.
        int essais = 0;
        do {
            // Checked before the increment, so 999999999 is the last number that can be drawn and
            // results stay within the nine digits counted above. The exception leaves before the
            // counter is written.
            if (++essais > 10000 || valeur >= 999999999)
                throw Exception(QStringLiteral("Aucun matricule libre n'a été trouvé."));
            ++valeur;
        } while (InscriptionMatriculePris(QString::number(valeur)));
        TQueryInternal e;
        // Both statements use the same two parameter names, so the binding below serves either
        // one.
        e.SQL().Add(present ? QStringLiteral("UPDATE COUNTERS SET VALUE = :iValeur WHERE TABLE_NAME = :sNom")
                            : QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES (:sNom, :iValeur)"));
        e.ParamByName(QStringLiteral("iValeur")).SetAsInteger(valeur);
        e.ParamByName(QStringLiteral("sNom")).SetAsString(kInscriptionCompteurMatricule);
        e.ExecSQL();
        matricule = QString::number(valeur);
        return e.RowsAffected();
    });
    return matricule;
}

void TEleve::SetMatriculeQuio(const QString &fase)
{
    // The two parts are joined as text, not added: fase "12" and pupil 345 give "12345".
    const QString matriculeQuio = fase + QString::number(ELEVE_ID);
    Ecrit(
        [&] {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("UPDATE ELEVES SET MATRICULE_QUIO = :sMatricule WHERE ELEVE_ID = :nEleveId"));
            q.ParamByName(QStringLiteral("sMatricule")).SetAsString(matriculeQuio);
            q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            q.ExecSQL();
            return q.RowsAffected();
        },
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du matricule quio."));
    // Set after the write, so an exception leaving Ecrit keeps the old value in memory.
    MATRICULE_QUIO = matriculeQuio;
}

// ecoleId is stored as given, without a check that the school exists. Removing the school goes
// through DeleteEcolePrecedente, which stores NULL instead.
void TEleve::SetEcolePrecedente(int ecoleId)
{
    Ecrit([&] { return InscriptionEcritInfoEleve(ELEVE_ID, "ECOLE_PREC_ID", ecoleId); });
}

void TEleve::DeleteEcolePrecedente()
{
    Ecrit([&] {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = NULL WHERE ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.ExecSQL();
        return 1; // no information row: no previous school either
    });
}

// Returns whether the stored photo changed. A null image deletes the photo and gives true only if
// there was one; an existing photo with remplacer false stays as it is and gives false.
bool TEleve::SavePhoto(const QImage &photo, bool remplacer)
{
    bool ecrite = false;
    Ecrit([&] {
        TQueryInternal lu;
        lu.SetRequestLive(false);
        lu.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId"));
        lu.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        lu.Open();
        const bool existe = lu.Fields(0).AsInteger() > 0;
        // Tested before remplacer, so a null image deletes the photo even when remplacer is false.
        if (photo.isNull()) {
            TQueryInternal d;
            d.SQL().Add(QStringLiteral("DELETE FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId"));
            d.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            d.ExecSQL();
            ecrite = existe;
            return 1;
        }
        if (existe && !remplacer)
            return 1;
        QByteArray jpeg;
        // The buffer writes straight into jpeg, which must be declared first. The image is encoded
        // before any statement is built, so a failed conversion leaves the table unchanged.
        QBuffer tampon(&jpeg);
        tampon.open(QIODevice::WriteOnly);
        if (!photo.save(&tampon, "JPG", 80))
            throw Exception(QStringLiteral("La photo ne peut pas être convertie en JPEG."));
        TQueryInternal e;
        // Both forms take the same three parameters, and a replaced photo gets the same flag and a
        // new date just like a first one.
        e.SQL().Add(existe ? QStringLiteral("UPDATE PHOTO_ELEVE SET PHOTO = :bPhoto, FLG_SYNCHRONISE = 1, "
                                            "DATE_MODIF = :dtModif WHERE ELEVE_ID = :nEleveId")
                           : QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                                            "VALUES (:nEleveId, :bPhoto, 1, :dtModif)"));
        e.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(jpeg);
        LieDate(e, "dtModif", DataModule1->GetServerDateTime());
        e.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        e.ExecSQL();
        // Reached only once the statement has run without an exception.
        ecrite = true;
        return e.RowsAffected();
    });
    return ecrite;
}
