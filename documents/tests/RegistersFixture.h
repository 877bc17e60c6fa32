#pragma once

#include "absences/tests/AbsencesFixture.h"
#include "discipline/tests/DisciplineFixture.h"
#include "platform/report/PagePrinter.h"

#include <QSet>
#include <algorithm>
#include <vector>

// The demo school with the absence and discipline tables, a page printer as
// the preview window starts it, and readers of the composed pages.
class RegistersDb : public AbsencesDb
{
protected:
    static constexpr double kUnitsPerInch = 25.4 * kReportUnitsPerMm;

    explicit RegistersDb(SchoolFixtureOptions options = {60, 0, kYear})
        : AbsencesDb(options, &RegisterDisciplineSchema)
    {
        ecole = LoadYear();
    }

    TEleve &Pupil(int id) const
    {
        TEleve *e = ecole->GetEleveById(id);
        if (!e)
            throw Exception(QStringLiteral("L'élève %1 manque à l'année.").arg(id));
        return *e;
    }
    QString KeyOf(int id) const { return ecole->GetCleClasseEleve(id); }

    const TReportPage &PageAt(int n) const { return prn.Pages().at(size_t(n - 1)); }
    std::vector<const TPageItem *> Items(int page, TPageItemKind kind) const
    {
        std::vector<const TPageItem *> found;
        for (const TPageItem &item : PageAt(page).items)
            if (item.kind == kind)
                found.push_back(&item);
        return found;
    }
    // The text runs of a page whose text is `text`, in drawing order.
    std::vector<const TPageItem *> Find(int page, const QString &text) const
    {
        std::vector<const TPageItem *> found;
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            if (item->text == text)
                found.push_back(item);
        return found;
    }
    int Count(int page, const QString &text) const { return int(Find(page, text).size()); }
    // Every page's texts, page after page.
    QStringList AllTexts() const
    {
        QStringList all;
        for (const TReportPage &page : prn.Pages())
            all << page.Texts();
        return all;
    }
    // Horizontal rules of a page running through a text.
    int RulesThroughText(int page) const
    {
        int crossing = 0;
        for (const TPageItem *line : Items(page, TPageItemKind::Line)) {
            if (line->line.y1() != line->line.y2())
                continue;
            const double y = line->line.y1();
            const double x1 = std::min(line->line.x1(), line->line.x2());
            const double x2 = std::max(line->line.x1(), line->line.x2());
            for (const TPageItem *text : Items(page, TPageItemKind::Text))
                if (y > text->rect.top() + 0.5 && y < text->rect.bottom() - 0.5 && x1 < text->rect.right() &&
                    x2 > text->rect.left())
                    ++crossing;
        }
        return crossing;
    }
    // A position of the printable area in inches, as the page model holds it.
    double X(double inches) const { return (prn.MarginLeft() + inches) * kUnitsPerInch; }
    double Y(double inches) const { return (prn.MarginTop() + inches) * kUnitsPerInch; }
    double BottomMargin(int page) const { return PageAt(page).size.height() - prn.MarginBottom() * kUnitsPerInch; }

    std::unique_ptr<TEcole> ecole;
    TPagePrinter prn;
};
