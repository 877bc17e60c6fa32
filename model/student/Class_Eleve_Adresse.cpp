/*
 * Loads a pupil's ADRESSE row once, keeps it in m_adresse and builds address lines and a phone
 * number from it. GetAdresse runs the query and the other getters go through it, so they share one
 * record, and a missing row gives them empty fields rather than an error. Helpers shape what the
 * row holds: country labels come from subqueries, NISS values lose their blanks, titles follow the
 * quality. Code that writes ADRESSE columns must also bring m_adresse up to date, because
 * GetAdresse does not query again while it is set.
 */
#include "model/student/Class_Eleve.h"

#include "core/TBaseClasse.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <utility>

namespace {

// The label of a country code, compared without regard to case as the
// country list does; LIMIT keeps one label should two codes differ by case only.
QString LibellePaysSql(const SqlDialect &dialect, const QString &colonneCode)
{
    // A scalar subquery tied to the outer row through colonneCode. That argument goes into the SQL
    // as text, so it must be a column name qualified by its table: a bare CODE_PAYS would mean the
    // one of LISTE_PAYS.
    return QStringLiteral("(SELECT LIBELLE_PAYS FROM LISTE_PAYS WHERE ") +
           dialect.CaseInsensitiveEquals(QStringLiteral("LISTE_PAYS.CODE_PAYS"), colonneCode) +
           QStringLiteral(" ORDER BY LISTE_PAYS.CODE_PAYS LIMIT 1)");
}

QString SansBlancs(const QString &text)
{
    // Inner blanks go as well as outer ones: "12 34 5" gives "12345".
    QString result;
    for (const QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

// The courtesy title of a responsable: his quality names it for a mother or
// a father, else the stored one stands.
int CiviliteDeQualite(const QString &qualite, int civiliteStockee)
{
    // Case and outer blanks do not matter but accents do: " mère " with a stored 1 gives 2, while
    // "Mere" or "Tuteur" keeps the stored title.
    const QString q = qualite.trimmed();
    if (q.compare(QStringLiteral("Mère"), Qt::CaseInsensitive) == 0)
        return 2;
    if (q.compare(QStringLiteral("Père"), Qt::CaseInsensitive) == 0)
        return 1;
    return civiliteStockee;
}

} // namespace

// "Rue Haute", "12", "3" gives "Rue Haute 12 bte 3", and a blank box leaves "Rue Haute 12". The
// space before the number is added even when both parts are empty, so test the fields, not this
// line, to know whether there is an address.
QString LigneAdresse(const QString &rue, const QString &numero, const QString &boite)
{
    QString ligne = rue + QLatin1Char(' ') + numero;
    if (!IsBlank(boite))
        ligne += QStringLiteral(" bte ") + boite;
    return ligne;
}

// The caller gets a copy, so changing it does not touch the cache. Without a valid ELEVE_ID the
// result is empty and is not cached, so a later call can still load the row once the id is set.
tAdresseEleve TEleve::GetAdresse()
{
    if (m_adresse)
        return *m_adresse;
    tAdresseEleve a;
    if (ELEVE_ID <= 0)
        return a;
    TQueryInternal q;
    q.SetRequestLive(false);
    const SqlDialect &dialect = q.Database()->Dialect();
    q.SQL().Add(QStringLiteral("SELECT ADRESSE.*, ") +
                LibellePaysSql(dialect, QStringLiteral("ADRESSE.CODE_PAYS")) +
                QStringLiteral(" AS LIBELLE_PAYS, ") +
                LibellePaysSql(dialect, QStringLiteral("ADRESSE.RESPONSABLE2_CODE_PAYS")) +
                QStringLiteral(" AS RESPONSABLE2_LIBELLE_PAYS"));
    q.SQL().Add(QStringLiteral("FROM ADRESSE WHERE ELEVE_ID = :nEleveId"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
    q.Open();
    if (!q.IsEmpty()) {
        auto t = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
        // Flags and titles are small numbers; anything else reads as 0.
        auto n = [&q](const char *name) {
            int v = 0;
            return TryStrToInt(q.FieldByName(QString::fromLatin1(name)).AsString().trimmed(), v) ? v : 0;
        };
        a.ADRESSE = t("ADRESSE");
        a.NUMERO = t("NUMERO");
        a.NUM_BOITE = t("NUM_BOITE");
        a.CODE_POSTAL = t("CODE_POSTAL2");
        a.LOCALITE = t("LOCALITE");
        a.CODE_PAYS = t("CODE_PAYS");
        // The code decides: a blank one leaves the label empty whatever the subquery found.
        a.LIBELLE_PAYS = IsBlank(a.CODE_PAYS) ? QString() : t("LIBELLE_PAYS");
        a.NOM_RESP = t("NOM_RESP");
        a.PRENOM_RESP = t("PRENOM_RESP");
        a.QUALITE_RESP = t("QUALITE_RESP");
        a.TEL_DOMICILE = t("TEL_DOMICILE");
        a.TEL_BUREAU = t("TEL_BUREAU");
        a.TEL_SMS = t("TEL_SMS");
        a.TEL_GSM = t("TEL_GSM");
        a.TELEPHONE3 = t("TELEPHONE3");
        a.MAIL = t("MAIL");
        a.FLG_RESPONSABLE1_MAIL = n("FLG_RESPONSABLE1_MAIL");
        a.RESPONSABLE1_NISS = SansBlancs(t("RESPONSABLE1_NISS"));
        a.RESPONSABLE2_ADRESSE = t("RESPONSABLE2_ADRESSE");
        a.RESPONSABLE2_NUMERO = t("RESPONSABLE2_NUMERO");
        a.RESPONSABLE2_NUM_BOITE = t("RESPONSABLE2_NUM_BOITE");
        a.RESPONSABLE2_CODE_POSTAL = t("RESPONSABLE2_CODE_POSTAL");
        a.RESPONSABLE2_LOCALITE = t("RESPONSABLE2_LOCALITE");
        a.RESPONSABLE2_CODE_PAYS = t("RESPONSABLE2_CODE_PAYS");
        a.RESPONSABLE2_LIBELLE_PAYS =
            IsBlank(a.RESPONSABLE2_CODE_PAYS) ? QString() : t("RESPONSABLE2_LIBELLE_PAYS");
        a.RESPONSABLE2_NOM = t("RESPONSABLE2_NOM");
        a.RESPONSABLE2_PRENOM = t("RESPONSABLE2_PRENOM");
        a.RESPONSABLE2_QUALITE = t("RESPONSABLE2_QUALITE");
        // The quality must already be read into the record, since it can override the stored
        // title.
        a.RESPONSABLE2_CIVILITE = CiviliteDeQualite(a.RESPONSABLE2_QUALITE, n("RESPONSABLE2_CIVILITE"));
        a.RESPONSABLE2_TELEPHONE1 = t("RESPONSABLE2_TELEPHONE1");
        a.RESPONSABLE2_TELEPHONE2 = t("RESPONSABLE2_TELEPHONE2");
        a.RESPONSABLE2_TELEPHONE3 = t("RESPONSABLE2_TELEPHONE3");
        a.RESPONSABLE2_MAIL = t("RESPONSABLE2_MAIL");
        a.FLG_RESPONSABLE2_MAIL = n("FLG_RESPONSABLE2_MAIL");
        a.FLG_RESPONSABLE2_COURRIER = n("FLG_RESPONSABLE2_COURRIER");
        a.FLG_RESPONSABLE2_SMS_TEL1 = n("FLG_RESPONSABLE2_SMS_TEL1");
        a.FLG_RESPONSABLE2_SMS_TEL2 = n("FLG_RESPONSABLE2_SMS_TEL2");
        a.FLG_RESPONSABLE2_SMS_TEL3 = n("FLG_RESPONSABLE2_SMS_TEL3");
        a.RESPONSABLE2_NISS = SansBlancs(t("RESPONSABLE2_NISS"));
        // This comes after the parent's columns are read, because the minor's branch copies them.
        // The adult's branch replaces the addressee and clears the quality but leaves NOM_RESP and
        // PRENOM_RESP as read.
        if (IsMajeur()) {
            // Letters then go to the pupil: his own name and the title of his
            // sex, not the parent's.
            a.NomDestinataire = NOM;
            a.PrenomDestinataire = PRENOM;
            a.QUALITE_RESP.clear();
            a.RESPONSABLE1_CIVILITE = m_info.Sexe;
        } else {
            a.NomDestinataire = a.NOM_RESP;
            a.PrenomDestinataire = a.PRENOM_RESP;
            a.RESPONSABLE1_CIVILITE = CiviliteDeQualite(a.QUALITE_RESP, n("RESPONSABLE1_CIVILITE"));
        }
    }
    // Done for a missing row too: the empty record is then cached and later calls do not query
    // again.
    m_adresse = std::make_unique<tAdresseEleve>(a);
    return a;
}

QString TEleve::GetAdresseComplete()
{
    const tAdresseEleve a = GetAdresse();
    return LigneAdresse(a.ADRESSE, a.NUMERO, a.NUM_BOITE);
}

QString TEleve::GetAdresseResponsable2()
{
    const tAdresseEleve a = GetAdresse();
    return LigneAdresse(a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE);
}

QString TEleve::GetTelSmsResponsable2()
{
    const tAdresseEleve a = GetAdresse();
    // The order is the priority: telephone 3, then 2, then 1. With flags 1, 0, 1 in that order and
    // a blank telephone 3, the result is telephone 1. The pointers refer to the local copy, which
    // outlives the loop.
    const std::pair<int, const QString *> phones[] = {
        {a.FLG_RESPONSABLE2_SMS_TEL3, &a.RESPONSABLE2_TELEPHONE3},
        {a.FLG_RESPONSABLE2_SMS_TEL2, &a.RESPONSABLE2_TELEPHONE2},
        {a.FLG_RESPONSABLE2_SMS_TEL1, &a.RESPONSABLE2_TELEPHONE1}};
    for (const auto &[flag, phone] : phones)
        if (flag == 1 && !IsBlank(*phone))
            return phone->trimmed();
    return QString();
}
