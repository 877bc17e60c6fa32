/*
 * Turns typed address text into checked name and address pairs, or into refusals with a French
 * reason. ParseMailAddresses cuts the list and hands pieces to MailReadPiece, which finds the
 * angle brackets, reads the name before them and validates the address. ParseMailSender runs the
 * same parser, then insists on a single result. Nothing is shared between calls: results travel in
 * the returned MailAddressList. The cutter and the piece reader each track quotes on their own, so
 * a change to the quoting rules has to be made in both.
 */
#include "DllCommunication/MailAddresses.h"

#include <QStringList>

namespace {
bool MailIsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

// Spaces only: QString::trimmed() would also drop tabs and Unicode breaks,
// which are refused instead.
QString MailTrimSpaces(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    // The test against from stops this loop on a text made of spaces alone, which gives an empty
    // result.
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

// A CR LF pair cuts twice; the empty piece between the two is dropped by the caller.
bool MailIsSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// RFC 5322 atext, and any character beyond ASCII (RFC 6532).
bool MailAtext(QChar c)
{
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    // Beyond ASCII the test is by exclusion, so both halves of a surrogate pair pass, while a
    // no-break space does not.
    if (c.unicode() >= 0x80)
        return !MailIsControl(c) && !c.isSpace();
    return c.isLetterOrNumber() || specials.contains(c);
}

bool MailValidAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    // With the last @ taken as the divider, an earlier one falls in the local part, where
    // MailAtext refuses it: "a@b@c" fails. The index is also the length of the local part, hence
    // the comparison with 64.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || at > 64)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    // Dot-atom local part: no quoted local parts, which no school uses and
    // which would carry spaces and quotes into the dialogue.
    for (const QStringView word : QStringView(local).split(QLatin1Char('.'))) {
        if (word.isEmpty())
            return false;
        for (const QChar c : word)
            if (!MailAtext(c))
                return false;
    }
    if (domain.startsWith(QLatin1Char('[')) && domain.endsWith(QLatin1Char(']'))) {
        for (const QChar c : domain.mid(1, domain.size() - 2))
            if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(':')))
                return false;
        return domain.size() > 2;
    }
    for (const QStringView label : QStringView(domain).split(QLatin1Char('.'))) {
        // An empty label means a leading, trailing or doubled dot in the domain.
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
    }
    return true;
}

// A display name: words and quoted strings. Unquoted, a name takes atoms,
// dots (common in initials) and spaces only.
bool MailReadName(const QString &text, QString &name, QString &reason)
{
    name.clear();
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The escaped character is taken as it stands, so \" adds a quote to the name without
            // closing the string.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                name.append(text.at(++i));
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                name.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('.') || MailAtext(c)) {
            name.append(c);
        } else {
            // Commas, parentheses, @ or a backslash outside quotes end up here: Dupont (A) is
            // refused, "Dupont (A)" in quotes is accepted.
            reason = QStringLiteral("nom à mettre entre guillemets");
            return false;
        }
    }
    if (quoted) {
        reason = QStringLiteral("guillemet non fermé");
        return false;
    }
    // Runs of white space become one space, inside quoted strings too. The result may be empty,
    // which is not an error.
    name = name.simplified();
    return true;
}

// One piece, already cut from its list.
void MailReadPiece(const QString &piece, MailAddressList &out)
{
    // Calls to this are followed by a return, so a piece lands in one list only, either refused or
    // addresses.
    auto refuse = [&](const QString &reason) { out.refused.append({piece, reason}); };
    // Line breaks outside quotes and brackets were used up as separators, but one inside them is
    // still in the piece and is caught here.
    if (MailHasControl(piece))
        return refuse(QStringLiteral("caractère de contrôle"));
    // Where the angle brackets are, outside quotes.
    qsizetype lt = -1;
    qsizetype gt = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (quoted) {
            // Skips the escaped character so that \" does not end the string. A backslash at the
            // very end leaves quoted set, and the piece is refused below.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (lt >= 0 && gt < 0)
                return refuse(QStringLiteral("adresse mal formée"));
            quoted = true;
        } else if (c == QLatin1Char('<')) {
            if (lt >= 0)
                return refuse(QStringLiteral("chevrons mal placés"));
            lt = i;
        } else if (c == QLatin1Char('>')) {
            if (lt < 0 || gt >= 0)
                return refuse(QStringLiteral("chevrons mal placés"));
            gt = i;
        }
    }
    if (quoted)
        return refuse(QStringLiteral("guillemet non fermé"));
    if (lt >= 0 && gt < 0)
        return refuse(QStringLiteral("chevron non fermé"));
    MailAddress a;
    if (lt < 0) {
        a.address = piece;
    } else {
        if (!MailTrimSpaces(piece.mid(gt + 1)).isEmpty())
            return refuse(QStringLiteral("texte après l'adresse"));
        a.address = MailTrimSpaces(piece.mid(lt + 1, gt - lt - 1));
        QString reason;
        if (!MailReadName(MailTrimSpaces(piece.left(lt)), a.name, reason))
            return refuse(reason);
    }
    if (!MailValidAddress(a.address))
        return refuse(QStringLiteral("adresse mal formée"));
    out.addresses.append(a);
}
} // namespace

bool MailHasControl(const QString &text)
{
    for (const QChar c : text)
        if (MailIsControl(c))
            return true;
    return false;
}

MailAddressList ParseMailAddresses(const QString &list)
{
    MailAddressList out;
    qsizetype start = 0;
    while (start < list.size()) {
        bool quoted = false;
        bool angled = false;
        qsizetype i = start;
        for (; i < list.size(); ++i) {
            const QChar c = list.at(i);
            if (quoted) {
                if (c == QLatin1Char('\\') && i + 1 < list.size() && !MailIsSeparator(list.at(i + 1)))
                    ++i;
                else if (c == QLatin1Char('"'))
                    quoted = false;
                continue;
            }
            if (c == QLatin1Char('"'))
                quoted = true;
            else if (c == QLatin1Char('<'))
                angled = true;
            else if (c == QLatin1Char('>'))
                angled = false;
            else if (!angled && MailIsSeparator(c))
                break;
        }
        if (quoted || angled) {
            // Left open to the end: the piece ends at its own next separator,
            // whatever the quotes, and is refused; the rest is read anew.
            i = start;
            while (i < list.size() && !MailIsSeparator(list.at(i)))
                ++i;
            out.refused.append({MailTrimSpaces(list.mid(start, i - start)),
                                quoted ? QStringLiteral("guillemet non fermé") : QStringLiteral("chevron non fermé")});
        } else {
            const QString piece = MailTrimSpaces(list.mid(start, i - start));
            if (!piece.isEmpty())
                MailReadPiece(piece, out);
        }
        // Steps over the separator. As i is never below start, each turn moves forward and the
        // loop ends.
        start = i + 1;
    }
    return out;
}

MailAddressList ParseMailSender(const QString &text)
{
    MailAddressList out;
    const QString piece = MailTrimSpaces(text);
    // Tests the text before parsing, because the list parser takes a line break as a separator and
    // would accept an address followed by one.
    if (MailHasControl(text)) {
        out.refused.append({piece, QStringLiteral("caractère de contrôle")});
        return out;
    }
    out = ParseMailAddresses(piece);
    // An earlier refusal keeps its own reason, and addresses may then still hold entries, so
    // callers look at refused first. When refused is empty there is exactly one address, which
    // SendMailMessage relies on when it takes the first.
    if (out.refused.isEmpty() && out.addresses.size() != 1) {
        out.addresses.clear();
        out.refused.append({piece, piece.isEmpty() ? QStringLiteral("adresse absente")
                                                   : QStringLiteral("une seule adresse attendue")});
    }
    return out;
}

QString MailHeaderTextRefusal(const QString &text)
{
    if (MailHasControl(text))
        return QStringLiteral("caractère de contrôle");
    qsizetype quotes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash hides the next character from the count, inside or outside quotes.
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == QLatin1Char('"'))
            ++quotes;
    }
    return quotes % 2 ? QStringLiteral("guillemet non fermé") : QString();
}

QString MailVisibleText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!MailIsControl(c)) {
            out.append(c);
        } else if (c == QLatin1Char('\r')) {
            out.append(QStringLiteral("\\r"));
        } else if (c == QLatin1Char('\n')) {
            out.append(QStringLiteral("\\n"));
        } else if (c == QLatin1Char('\t')) {
            out.append(QStringLiteral("\\t"));
        } else if (c.unicode() == 0) {
            out.append(QStringLiteral("\\0"));
        } else {
            // Two digits is a minimum width: escape shows as \x1b, U+2028 as \x2028. Backslashes
            // already in the text are not doubled, so the result is for display and cannot be
            // turned back.
            out.append(QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')));
        }
    }
    return out;
}

QString MailRefusalList(const QList<MailRefusedAddress> &refused)
{
    QStringList items;
    // Both values go through one arg call, so a %2 inside the refused text is not taken for the
    // place of the reason.
    for (const MailRefusedAddress &r : refused)
        items.append(QStringLiteral("« %1 » (%2)").arg(MailVisibleText(r.text), r.reason));
    return items.join(QStringLiteral(", "));
}
