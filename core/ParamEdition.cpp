/*
 * Checks, normalises and saves the school settings edited in a window. A code's kind decides both
 * how its text is judged and the form in which it is stored, while ports and mail addresses have
 * rules of their own that come before the kind. Saving runs in a strict order: the right, then the
 * check of all changes, then the stored forms, then the conditioned writes in one transaction, and
 * last the reload and the log. A refusal before the transaction therefore leaves the database
 * untouched.
 */
#include "core/ParamEdition.h"

#include "core/Class_LogTechnique.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/ParamCodes.h"
#include "core/ParamValues.h"
#include "core/Secrets.h"
#include "core/base/ComputerFacts.h"
#include "core/base/NumberRoutines.h"
#include "platform/TDatabase.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The codes the loader leaves to their own features.
struct ParamEditionUnloaded
{
    const char *code;
    TParamKind kind;
};
// Consulted only when ParamLoadedKind does not know the code, so an entry for a loaded code would
// have no effect.
constexpr ParamEditionUnloaded kParamEditionUnloaded[] = {
    {"FLG_RETARD", TParamKind::Flag},  {"INTERV_RET", TParamKind::Integer}, {"MAXABSMAT", TParamKind::Integer},
    {"MAXABSMIDI", TParamKind::Integer}, {"VERSION", TParamKind::Text},     {"CPT_ABSENC", TParamKind::Text},
    {"DIR_TITRE", TParamKind::Text},   {"LIB_IMPL", TParamKind::Text},      {"GSM_CONNEX", TParamKind::Integer},
    {"GSM_PORT", TParamKind::Integer}, {"VERSIONDB", TParamKind::Text},     {"MOD_CONSEI", TParamKind::Text},
    {"PRJ_AIDE", TParamKind::Flag},    {"STAT_EMETT", TParamKind::Text},    {"STAT_FTP_U", TParamKind::Text},
    {"STAT_FTP_P", TParamKind::Text},  {"AGE_FTP_U", TParamKind::Text},     {"AGE_FTP_P", TParamKind::Text},
    {"SMS_RELAIS", TParamKind::Text},
};

// PARAM.VALEUR's width.
constexpr int kParamEditionLongueur = 255;

QString ParamEditionNom(const QString &code, const QString &caption)
{
    return QStringLiteral("« %1 »").arg(caption.isEmpty() ? code : caption);
}

QString ParamEditionRefus(const QString &code, const QString &caption, const QString &text, const QString &why)
{
    // The three texts are inserted in one pass, so a "%1" typed by the user is shown as it is and
    // not replaced.
    return QStringLiteral("%1 : « %2 » %3").arg(ParamEditionNom(code, caption), text, why);
}

// Decimals written with a point, without trailing zeros.
QString ParamEditionDecimal(double value)
{
    QString s = QString::number(value, 'f', 4);
    // The point stops the loop, which protects the zeros before it: "100.0000" becomes "100." and
    // then "100", while "12.5000" becomes "12.5".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // A tiny negative such as -0.00001 rounds to "-0.0000" and would be left as "-0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// A decimal setting keeps every digit it needs to read back alike; the
// exponent only where the plain form would run long ("1e+19").
QString ParamEditionFloat(double value)
{
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // 100000000000000000000 takes 21 characters and is written "1e+20"; up to 20 characters the
    // plain form stays.
    if (s.size() > 20)
        s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

void ParamEditionLog(const TParamChange &c)
{
    const QString nom = c.Caption.isEmpty() ? c.Code : c.Caption;
    // The log tells that a secret changed, never its value.
    const QString valeur = Secrets::IsSecretParamCode(c.Code) ? QStringLiteral("modifié")
                                                              : QStringLiteral("« %1 »").arg(c.New);
    CreateGlobalLogTechnique().Write(0, 0,
                                     QStringLiteral("Paramètre de l'école « %1 » (%2) : %3")
                                         .arg(nom, c.Code, valeur),
                                     GetComputerNameStr(), GetProgramVersion(), CurrentUser.NomUtilisateur, 0);
}

} // namespace

TParamKind ParamValueKind(const QString &code)
{
    const TParamKind loaded = ParamLoadedKind(code);
    if (loaded != TParamKind::Aucun)
        return loaded;
    for (const ParamEditionUnloaded &u : kParamEditionUnloaded)
        if (code == QLatin1String(u.code))
            return u.kind;
    return TParamKind::Aucun;
}

bool IsParamMailAddress(const QString &code)
{
    // This list drives both the check in ParamValueError and the trimming in ParamStoredText; the
    // port list below does the same.
    static const QStringList codes{QStringLiteral("EMAIL_ABS"), QStringLiteral("EMAIL_RSPN"),
                                   QStringLiteral("MAIL_ECOLE"), QStringLiteral("EMAIL_EXP")};
    return codes.contains(code);
}

bool IsParamPort(const QString &code)
{
    static const QStringList codes{QStringLiteral("SMTP_PORT"), QStringLiteral("GSM_PORT"),
                                   QStringLiteral("SMS_PXPORT")};
    return codes.contains(code);
}

bool IsValidMailAddress(const QString &text)
{
    // One @, a name before it, a dotted domain after it, no blank anywhere.
    static const QRegularExpression adresse(
        QStringLiteral("^[^@\\s<>(),;:\"]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.[A-Za-z]{2,}$"));
    // The last label needs at least two letters, and no label may begin or end with a hyphen: the
    // domain x-y.be passes, x and -x.be do not.
    return adresse.match(text).hasMatch();
}

QString ParamValueError(const QString &code, const QString &text, const QString &caption)
{
    const TParamKind kind = ParamValueKind(code);
    if (kind == TParamKind::Aucun)
        return QStringLiteral("Le paramètre %1 n'existe pas.").arg(code);
    const bool secret = Secrets::IsSecretParamCode(code);
    // For a secret the text measured is the one typed, not the longer-lived enciphered one, hence
    // a limit of its own.
    const int longueur = secret ? kParamEditionLongueurSecret : kParamEditionLongueur;
    if (text.size() > longueur)
        return QStringLiteral("%1 : le texte dépasse %2 caractères.").arg(ParamEditionNom(code, caption)).arg(longueur);
    const QString t = text.trimmed();
    // Tested before the kind, because a port may be declared Integer or Text and neither kind
    // would bound it to 65535.
    if (IsParamPort(code)) {
        // A text port (the SMS proxy's) may stay empty: no proxy.
        if (t.isEmpty() && kind == TParamKind::Text)
            return QString();
        int port = 0;
        if (!TryStrToInt(t, port))
            return ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas un nombre entier."));
        if (port < 1 || port > 65535)
            return ParamEditionRefus(code, caption, text,
                                     QStringLiteral("n'est pas un numéro de port (de 1 à 65535)."));
        return QString();
    }
    if (IsParamMailAddress(code)) {
        if (t.isEmpty() || IsValidMailAddress(t))
            return QString();
        return ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas une adresse e-mail valide."));
    }
    bool ok = false;
    switch (kind) {
    case TParamKind::Integer:
    case TParamKind::Byte: {
        int n = 0;
        if (!TryStrToInt(t, n))
            return ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas un nombre entier."));
        // 256 is accepted for an Integer and refused for a Byte.
        if (kind == TParamKind::Byte && (n < 0 || n > 255))
            return ParamEditionRefus(code, caption, text,
                                     QStringLiteral("n'est pas un nombre entier de 0 à 255."));
        return QString();
    }
    case TParamKind::Float:
        ParseParamFloat(t, &ok);
        return ok ? QString() : ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas un nombre."));
    case TParamKind::Money:
        ParseParamCurrency(t, &ok);
        return ok ? QString() : ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas un montant."));
    case TParamKind::Time:
        ParseParamTime(t, &ok);
        return ok ? QString()
                  : ParamEditionRefus(code, caption, text,
                                      QStringLiteral("n'est pas une heure (hh:mm ou hh:mm:ss)."));
    case TParamKind::DateTime:
        // An empty date means none is set, so it must not reach the parser; times, amounts and
        // decimals have no such exception.
        if (t.isEmpty())
            return QString();
        ParseParamDateTime(t, &ok);
        return ok ? QString()
                  : ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas une date et heure."));
    case TParamKind::Flag:
        // Compares the text untrimmed, since ParamStoredText stores a flag exactly as given: " 1"
        // is refused here.
        if (text == u"0" || text == u"1" || text == u"2" || text.isEmpty())
            return QString();
        return ParamEditionRefus(code, caption, text, QStringLiteral("n'est pas une case à cocher."));
    case TParamKind::Text:
    // Aucun was already refused at the top; free text has only its length to respect.
    case TParamKind::Aucun:
        break;
    }
    return QString();
}

QString ParamStoredText(const QString &code, const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int n = 0;
    switch (ParamValueKind(code)) {
    case TParamKind::Integer:
    case TParamKind::Byte:
        // " 12 " is stored as "12", so retyping the same number with blanks does not count as a
        // change. Text that cannot be read comes back as given; refusing it is ParamValueError's
        // task.
        return TryStrToInt(t, n) ? QString::number(n) : text;
    case TParamKind::Float: {
        const double v = ParseParamFloat(t, &ok);
        return ok ? ParamEditionFloat(v) : text;
    }
    case TParamKind::Money: {
        const Currency v = ParseParamCurrency(t, &ok);
        return ok ? ParamEditionDecimal(v.ToDouble()) : text;
    }
    case TParamKind::Time: {
        const TDateTime v = ParseParamTime(t, &ok);
        return ok ? FormatParamTime(v) : text;
    }
    case TParamKind::DateTime: {
        const TDateTime v = ParseParamDateTime(t, &ok);
        return ok ? FormatParamDateTime(v) : text;
    }
    default:
        // Ports and addresses were checked trimmed, so they are stored trimmed; other text keeps
        // its blanks.
        return IsParamPort(code) || IsParamMailAddress(code) ? t : text;
    }
}

TParamSaveResult SaveParamChanges(const QList<TParamChange> &changes)
{
    ExigeDroit(kDroitParametresEcole);
    // Every change is checked before the first is written, so a bad third value does not leave the
    // first two saved.
    for (const TParamChange &c : changes) {
        // A secret's typed text is checked in clear; its stored form is made below.
        const QString erreur = ParamValueError(c.Code, c.New, c.Caption);
        if (!erreur.isEmpty())
            throw EParamInvalide(erreur);
    }
    // Enciphered before the transaction: a workstation without the key refuses
    // before anything is written.
    QList<QString> nouvelles;
    // Holds one entry per change in the same order; the write loop pairs them by index.
    for (const TParamChange &c : changes)
        nouvelles << (Secrets::IsSecretParamCode(c.Code) ? Secrets::Encrypt(c.New) : ParamStoredText(c.Code, c.New));

    TParamSaveResult result;
    QList<TParamChange> ecrits;
    TDatabase *db = DataModule1->DBItm;
    // Inside a caller's transaction, the commit and the rollback are left to the caller.
    const bool propre = !db->InTransaction();
    if (propre)
        db->StartTransaction();
    try {
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const TParamChange &c = changes[i];
            const QString colonne = ParamFlagInActif(c.Code) ? QStringLiteral("ACTIF") : QStringLiteral("VALEUR");
            // The condition is on the stored column, so Shown must be in its stored form, which
            // for a secret is the enciphered text. A value changed elsewhere meanwhile raises, and
            // the whole batch is given up.
            const TMajConditionnee etat =
                MajConditionnee(QStringLiteral("PARAM"), {{QStringLiteral("CODE_PARAM"), c.Code}},
                                {{colonne, c.Caption.isEmpty() ? c.Code : c.Caption, c.Shown, nouvelles[i]}});
            // A missing row does not stop the others: its code is reported and the loop goes on.
            // An unchanged value goes in neither list.
            if (etat == TMajConditionnee::LigneAbsente)
                result.Missing << c.Code;
            else if (etat == TMajConditionnee::Ecrite) {
                result.Written << c.Code;
                ecrits << c;
            }
        }
        if (propre)
            db->Commit();
    } catch (...) {
        if (propre)
            db->Rollback();
        // Passed on after the rollback, so the window learns which fields were in conflict.
        throw;
    }
    // Brings the settings in memory in line with what was just written; with nothing written they
    // are left alone.
    if (!result.Written.isEmpty())
        DataModule1->ReloadParameters();
    try {
        // Logged only once the writes have succeeded, and in the stored form, so the trace shows
        // what the row holds. The first failure ends the loop, leaving the remaining changes
        // unlogged.
        for (const TParamChange &c : ecrits)
            ParamEditionLog(TParamChange{c.Code, c.Shown, ParamStoredText(c.Code, c.New), c.Caption});
    } catch (const Exception &) {
        // The log is a trace: the settings are saved without it.
    }
    return result;
}
