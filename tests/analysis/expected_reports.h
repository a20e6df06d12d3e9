// The complete report of 2SIN(3X+1) as the analysis window shows it, in UTF-8.
#pragma once

#include <array>
#include <string>

#include "analysis/analysis_window.h"

namespace vellumar {

inline const std::array<std::string, kReportLineCount> k2Sin3XPlus1Lines = {
    "Функция: ~2SIN(3X+1)",
    "--------- АЛГЕБРА -----------",
    "Производная функции: ~6COS(3X+1)",
    "Период функции: ~0.67 pi",
    "Наименьшее значение: ~-2",
    "Наибольшее значение: ~2",
    "Нули функции: ~-0.33+0.33*pi*k, где k - целое число",
    "",
    "--------- ФИЗИКА ------------",
    "Период колебаний (с): ~2.09",
    "Частота колебаний (Гц): ~0.48",
    "Циклическая частота (рад/с): ~3",
    "Амплитуда колебаний (м): ~2",
    "Начальная фаза (рад): ~1",
};

}  // namespace vellumar
